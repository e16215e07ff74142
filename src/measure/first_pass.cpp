/*
 * Builds the loudnorm filter text from the targets and places it in ffmpeg's argument list for the
 * analysis pass.
 */
#include "measure/first_pass.hpp"

#include "values/target_names.hpp"

namespace gainscout {

std::string compose_first_pass_filter(const Targets& targets) {
  std::string filter = "loudnorm=";
  for (const TargetName& name : target_names) {
    // `name` refers into target_names itself, so comparing addresses finds the first entry, which
    // follows "loudnorm=" without a colon.
    if (&name != &target_names.front()) filter += ':';
    filter += name.first_pass_parameter;
    filter += '=';
    format_target(targets.*name.value, filter);
  }
  filter += ":print_format=json";
  return filter;
}

std::vector<std::string> first_pass_arguments(const RunSettings& settings) {
  return {"-i",  settings.input, "-hide_banner",
          "-vn", "-af",          compose_first_pass_filter(settings.targets),
          "-f",  "null",         "-"};
}

}  // namespace gainscout
