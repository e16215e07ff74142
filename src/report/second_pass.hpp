#pragma once

#include <string>

#include "report/loudness_reader.hpp"

namespace gainscout {

// -af loudnorm=linear=true:I=..:LRA=..:TP=..:measured_I=..:measured_TP=..:measured_LRA=..:
// measured_thresh=..:offset=..:print_format=summary, the targets by format_target and the
// measured texts unchanged.
std::string compose_second_pass_options(float i, float lra, float tp, const Loudness& loudness);

}  // namespace gainscout
