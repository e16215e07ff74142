#pragma once

#include <string>

#include "report/loudness.hpp"
#include "values/target_value.hpp"

namespace gainscout {

// -af loudnorm=linear=true:I=..:LRA=..:TP=..:measured_I=..:measured_TP=..:measured_LRA=..:
// measured_thresh=..:offset=..:print_format=summary, the targets by format_target and the
// measured texts unchanged.
std::string compose_second_pass_options(const Targets& targets, const Loudness& loudness);

}  // namespace gainscout
