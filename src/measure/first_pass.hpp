#pragma once

#include <string>
#include <vector>

#include "run_settings.hpp"
#include "values/target_value.hpp"

namespace gainscout {

// loudnorm=I=<I>:LRA=<LRA>:tp=<TP>:print_format=json, the targets written by format_target.
std::string compose_first_pass_filter(const Targets& targets);

// The nine arguments given to ffmpeg after its name: -i INPUT -hide_banner -vn -af FILTER
// -f null -
std::vector<std::string> first_pass_arguments(const RunSettings& settings);

}  // namespace gainscout
