#pragma once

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
};

// Measures one file as gainscout does: runs ffmpeg's analysis with the settings' targets, cuts
// the report from its output and reads it, and predicts the second pass. Every failure on the way
// comes back as the FatalError that gainscout reports, with the notes beneath its first line (what
// happened, in the user's words) and the place it was raised; nothing is written anywhere.
// Thread-safe: each call has its own child and its own state.
[[nodiscard]] Expected<Measurement, FatalError> measure_file(const RunSettings& settings,
                                                             const PassHooks& hooks = {});

}  // namespace gainscout
