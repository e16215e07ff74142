#pragma once

#include "measure/diagnostic_text.hpp"
#include "run_settings.hpp"

namespace gainscout {

// Runs ffmpeg's loudnorm analysis over the input in the current directory and returns its
// standard error, decoded. Blocks until ffmpeg has ended and both of its output pipes have
// reached their end; there is no time limit. ffmpeg's exit status and standard output are
// dropped. Throws a FatalError when the directory cannot be queried, ffmpeg cannot be started or
// waited for, or a pipe cannot be read. Platform file.
DiagnosticText run_measurement_pass(const RunSettings& settings);

}  // namespace gainscout
