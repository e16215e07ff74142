#include "measure/first_pass.hpp"

namespace gainscout {

std::string compose_first_pass_filter(const Targets& targets) {
  std::string filter = "loudnorm=I=";
  format_target(targets.i, filter);
  filter += ":LRA=";
  format_target(targets.lra, filter);
  // loudnorm's option is "tp" here; only the second-pass string writes it "TP".
  filter += ":tp=";
  format_target(targets.tp, filter);
  filter += ":print_format=json";
  return filter;
}

std::vector<std::string> first_pass_arguments(const RunSettings& settings) {
  return {"-i",  settings.input, "-hide_banner",
          "-vn", "-af",          compose_first_pass_filter(settings.targets),
          "-f",  "null",         "-"};
}

}  // namespace gainscout
