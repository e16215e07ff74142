#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "folder/media_scan.hpp"
#include "folder/output_encoding.hpp"
#include "folder/track_decision.hpp"
#include "folder/track_plans.hpp"
#include "measure/ffmpeg_output.hpp"

namespace gainscout {

// How one file ended.
enum class Result { Done, Copied, OffTarget, Skipped, Ignored, Failed, Interrupted };

// What became of one audio track of a file.
enum class TrackRole {
  Normalized,   // written with its gain
  Unchanged,    // copied as it is: not chosen, or nothing to normalize from
  CopiedWhole,  // its file was copied byte for byte, already within --skip-within
  Checked,      // --check-only: measured and judged
};

struct TrackResult {
  TrackRole role = TrackRole::Unchanged;
  InputStream stream{};
  std::optional<MeteredTrack> input{};  // by the standard meter
  // Normalized and CopiedWhole: how, and what it was judged by (the album's level with
  // --album). The decision is that of its best try, or of its first where none was written.
  TrackDecision decision{};
  Targets targets{};
  AudioEncoding encoding{};
  // Once written: the figures of its best try, measured by a check or predicted, and how it
  // landed.
  std::optional<MeteredTrack> output{};
  bool measured = false;
  Landing landing = Landing::OnTarget;
  int retries = 0;
  // By the run's standard, where it judged the track: whether it meets it, and the figures it
  // judged.
  std::optional<bool> compliant{};
  std::optional<MeteredTrack> judged{};
};

// A file's verdict by the run's standard: whether every judged track meets it, and what each
// missed ("track 1 I -21.3 LUFS, not within 0.5 LU of -23" of one of several tracks).
struct Verdict {
  bool compliant = true;
  std::vector<std::string> misses{};
};

// The album that a file belongs to with --album, once its gain is known.
struct AlbumResult {
  std::string folder{};  // by folder; by tags, empty and the tags say it
  AlbumTags tags{};
  AlbumGain gain{};
  bool named = false;  // its line names it: the run has other albums
};

// Everything one file's work came to: what the lines for people and the report entry say of it.
struct FileResult {
  Result result = Result::Failed;
  // Failed, skipped or ignored: why, in the user's words, and the lines beneath it (what ffmpeg
  // said last).
  std::string reason{};
  std::string details{};
  bool quiet = false;  // a skip that the lines do not say (done before, with these settings)
  std::vector<Warning> warnings{};
  // Lines for people said as soon as the measurement ended, before the file's result
  // ("redo: ...").
  std::string said{};
  std::vector<TrackResult> tracks{};
  std::optional<AlbumResult> album{};
  std::optional<Verdict> verdict{};
};

}  // namespace gainscout
