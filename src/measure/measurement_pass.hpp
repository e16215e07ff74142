#pragma once

#include "measure/line_tail.hpp"
#include "run_settings.hpp"

namespace gainscout {

// Runs ffmpeg's loudnorm analysis over the input in the current directory and returns what the
// report stage needs of its standard error (the lines the line tail keeps, decoded); the rest is
// read and dropped as it arrives, so memory does not grow with ffmpeg's output. Blocks until ffmpeg
// has ended and both of its output pipes have reached their end; there is no time limit. ffmpeg's
// exit status and standard output are dropped. Throws a FatalError when the directory cannot be
// queried, ffmpeg cannot be started or waited for, or a pipe cannot be read. Platform file.
DiagnosticTail run_measurement_pass(const RunSettings& settings);

}  // namespace gainscout
