#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expected.hpp"
#include "measure/ffmpeg_output.hpp"
#include "measure/measurement_pass.hpp"
#include "report/linearity.hpp"
#include "report/loudness.hpp"
#include "run_settings.hpp"
#include "system/fatal_error.hpp"

namespace gainscout {

// What one analysis of a file found: the five measured values, what ffmpeg said of the input
// (its streams, the one measured, the duration), and why the second pass with these targets
// would not be linear (empty when it will be).
struct Measurement {
  Loudness loudness;
  InputRecord input;
  std::vector<LinearityCause> causes;
  // The lines in which ffmpeg reported a frame it could not decode, and the first of them.
  std::uint64_t decoding_errors = 0;
  std::string first_decoding_error;
};

// Measures one file as gainscout does: runs ffmpeg's analysis with the settings' targets, cuts
// the report from its output and reads it, and predicts the second pass. Every failure on the way
// comes back as the FatalError that gainscout reports, with the notes beneath its first line (what
// happened, in the user's words) and the place it was raised; nothing is written anywhere.
// Thread-safe: each call has its own child and its own state.
[[nodiscard]] Expected<Measurement, FatalError> measure_file(const RunSettings& settings,
                                                             const PassHooks& hooks = {});

// One audio track of an analysis of every track.
struct TrackMeasurement {
  // What the standard meter printed of it, with the meter in the analysis (PassHooks::analysis).
  TrackMeter meter;
  // The five measured values, with loudnorm in the analysis; none when the track printed no
  // report or one that does not read.
  std::optional<Loudness> loudness;
  // Why there are none, in a few words for a warning ("loudnorm printed no report for it").
  std::string failure;
  // Why its second pass would not be linear, as for gainscout's track.
  std::vector<LinearityCause> causes;
};

// What an analysis of every track found: what ffmpeg said of the input, and each audio track's
// measurement, by its number among the audio streams (input.audio[K] is tracks[K]'s stream).
struct TracksMeasurement {
  InputRecord input;
  std::vector<TrackMeasurement> tracks;
  std::uint64_t decoding_errors = 0;
  std::string first_decoding_error;
};

// Why an analysis of every track gave nothing: the failure as gainscout reports it, whether the
// input has no audio at all (a file that holds nothing to measure), and what ffmpeg said of it.
struct TracksFailure {
  FatalError error;
  bool no_audio = false;
  InputRecord input;
  // ffmpeg could not open it as media at all (a text file under a media name, or media whose
  // beginning is damaged).
  bool no_media = false;
};

// Measures every audio track of one file in one ffmpeg process (or those that hooks.analysis
// chooses), each with what hooks.analysis runs: loudnorm with the settings' targets, whose
// values for the track that gainscout measures are those that gainscout prints, and the
// standard meter. Fails as measure_file does when ffmpeg printed no report and no meter figure
// at all (it cannot read the input, or the input has no audio); a track without a report of
// its own is only that track's failure.
// Thread-safe.
[[nodiscard]] Expected<TracksMeasurement, TracksFailure> measure_tracks(const RunSettings& settings,
                                                                        PassHooks hooks = {});

}  // namespace gainscout
