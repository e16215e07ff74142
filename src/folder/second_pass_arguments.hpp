#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folder/mp3_layout.hpp"
#include "folder/output_encoding.hpp"
#include "folder/track_decision.hpp"
#include "folder/track_plans.hpp"
#include "report/loudness.hpp"
#include "values/target_value.hpp"

namespace gainscout {

// One audio track as a second pass writes it.
struct PassTrack {
  TrackSource source{};
  AudioEncoding encoding{};            // when encoded
  TrackDecision decision{};            // when encoded: the mode and the gain
  std::optional<Loudness> loudness{};  // loudnorm's values of the track, for a dynamic one
  std::uint32_t sample_rate = 0;       // the input's, kept; 0 when not known
  std::string disposition{};           // the input's, as -disposition takes them
};

// One run of ffmpeg that writes a file: a first try, a correction, the gathering of each
// track's best, or a track's opening alone.
struct SecondPass {
  std::string source{};  // the input, as ffmpeg is given it
  std::string name{};    // the input, as the lines name it
  const ContainerKind* kind = nullptr;
  std::vector<std::string> tries{};  // the earlier tries, which TrackSource::input counts from 1
  std::vector<PassTrack> tracks{};   // by number among the input's audio streams
  std::string cover{};               // an ffmpeg metadata file with an Ogg output's cover; or empty
  std::optional<Mp3Layout> mp3;      // an MP3 input's tags, kept as they were
  Targets targets{};                 // the run's, for a dynamic track's loudnorm
  bool dual_mono = false;
  std::string record{};  // the settings, in the tag that records them
  int seconds = 0;       // the first seconds alone (an opening); 0 for all
  std::string into{};
};

// The pass as ffmpeg's arguments: every stream that the container takes copied from the input
// with its dispositions, and each audio track either encoded from the input with its own gain
// (ffmpeg's volume, or loudnorm and then volume) and encoding at the input's sample rate, or
// copied from an earlier try (the stream specifier a:K counts the audio streams alone, in the
// order mapped); only the tries that a track is copied from are read. Every gain tag is
// emptied and the settings recorded where the container takes a tag of any name. Pure.
std::vector<std::string> second_pass_arguments(const SecondPass& pass);

// ffmpeg's volume filter for a gain, in hundredths of a dB: "volume=-1.25dB".
std::string volume_filter(double gain_db);

// The containers that hold cover art as a tag (METADATA_BLOCK_PICTURE), not as a stream.
bool holds_cover_as_tag(const ContainerKind& kind);

}  // namespace gainscout
