#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/file_measurement.hpp"
#include "folder/folder_settings.hpp"
#include "folder/mp3_layout.hpp"
#include "folder/output_encoding.hpp"
#include "folder/track_decision.hpp"

namespace gainscout {

// A warning about a file, or about one of its tracks.
struct Warning {
  std::string track;  // "track 1 (fra)" when the file has several tracks; empty for the file
  std::string text{};
  bool operator==(const Warning&) const = default;
};

// "track 1 (fra, Commentaire)": the track's number among the audio streams, and its language and
// title where ffmpeg gives them.
std::string track_label(std::size_t track, const InputStream& stream);

// What the second pass does with one audio track.
enum class TrackAction { Normalize, Copy };

// One audio track of a file to write: what is done with it, and how its tries went so far.
struct TrackPlan {
  TrackAction action = TrackAction::Copy;
  const InputStream* stream = nullptr;
  const TrackMeasurement* measurement = nullptr;
  std::optional<MeteredTrack> input{};  // the input's figures by the standard meter
  AudioEncoding encoding{};             // for Normalize
  TrackDecision decision{};             // for Normalize: the mode, and the gain of the next try
  // The targets that the track is judged and corrected by: the run's, or with --album the
  // level that the album's gain brings the track to.
  Targets targets{};
  // Whether a check measures what was written: a dynamic track, or a lossy encoder's output.
  // A lossless linear output lands where it was predicted.
  bool checked = false;
  // The output's figures (measured, or predicted) and how they landed, of the best try.
  std::optional<MeteredTrack> output{};
  Landing landing = Landing::OnTarget;
  TrackDecision best{};  // the decision that made the best try
  // The try that holds the best: an index into the file's tries.
  std::size_t best_try = 0;
  int retries = 0;
  // Its first try is aimed at where its encoder was seen to take it.
  bool foreseen = false;
  // For an encoder that lands by the content: the input's rate in kb/s, which the output's is
  // to meet, and whether the rate asked for was corrected once, and that try is to be judged.
  std::uint32_t input_rate = 0;
  bool rate_corrected = false;
  bool rate_pending = false;
  // A dynamic track: the one gain it would have had, which it is written with when its dynamic
  // tries land worse than that gain would; then the best of those tries.
  std::optional<TrackDecision> linear{};
  std::optional<MeteredTrack> dynamic_best{};
};

// What a file's measurement found that its plans need besides its tracks.
struct InputFacts {
  std::optional<Mp3Layout> mp3;  // of an MP3 output, what it is made like besides the audio
  std::optional<double> duration{};
  std::vector<std::uint32_t> rates;  // kb/s of each track, where read; 0 where not
};

// The encoders of this ffmpeg, or why they could not be listed (then ffmpeg chooses).
struct EncoderList {
  std::vector<std::string> names{};
  std::string failure{};
};

// What becomes of each track of a file, and the warnings that say why where it is not what was
// asked for, each naming the track when the file has several.
struct TrackPlans {
  std::vector<TrackPlan> tracks{};
  std::vector<Warning> warnings{};
};

// Whether some chosen track of the file could need the encoder list to choose its encoding.
bool needs_encoders(const FolderSettings& settings, const TracksMeasurement& measurement,
                    const ContainerKind& kind);

// What becomes of each audio track: normalized with its own gain (or dynamically, with
// --dynamic, where its peak or range keeps it from I; to hold a standard's short-term limit)
// and its own encoding, or with `album` at the album's one gain; or copied as it is (not chosen
// with -a, or without a loudness to start from). `encoders` may be none when needs_encoders is
// false. Pure: the plans point into `measurement`.
TrackPlans plan_tracks(const FolderSettings& settings, const TracksMeasurement& measurement,
                       const ContainerKind& kind, const std::optional<AlbumGain>& album,
                       const InputFacts& facts, const EncoderList* encoders);

// Whether every track to normalize already measures at most TP, as the meter shows it, and
// within --skip-within of its I, or of the level that one gain held by its true peak would
// bring it to: the file is then copied as it is.
bool already_within(const FolderSettings& settings, std::span<const TrackPlan> plans);

// Why a file is left alone when -a chose none of its tracks: what it chose and what the file
// has. None when it chose some.
std::optional<std::string> none_chosen(const FolderSettings& settings, const InputRecord& input);

// Where each audio track of a written file comes from: encoded from the input, or copied
// from one of the pass's inputs (0 is the input itself, the others earlier tries, from 1).
struct TrackSource {
  bool encode = false;
  std::size_t input = 0;
  bool operator==(const TrackSource&) const = default;
};

// A first try: every normalized track encoded, every other copied from the input.
std::vector<TrackSource> first_try(std::span<const TrackPlan> plans);

}  // namespace gainscout
