#pragma once

#include <string>
#include <string_view>

#include "report/loudness_reader.hpp"

namespace gainscout {

// -af loudnorm=linear=true:I=..:LRA=..:TP=..:measured_I=..:measured_TP=..:measured_LRA=..:
// measured_thresh=..:offset=..:print_format=summary, the targets by format_target and the
// measured texts unchanged.
std::string compose_second_pass_options(float i, float lra, float tp, const Loudness& loudness);

// Writes the options to standard output once, with no line end. Throws the "failed printing to
// stdout" FatalError when the system reports a failure.
void emit_second_pass_options(std::string_view options);

}  // namespace gainscout
