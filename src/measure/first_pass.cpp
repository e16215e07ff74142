#include "measure/first_pass.hpp"

#include "values/target_value.hpp"

namespace gainscout {

std::string compose_first_pass_filter(float i, float lra, float tp) {
  std::string filter = "loudnorm=I=";
  format_target(i, filter);
  filter += ":LRA=";
  format_target(lra, filter);
  // loudnorm's option is "tp" here; only the second-pass string writes it "TP".
  filter += ":tp=";
  format_target(tp, filter);
  filter += ":print_format=json";
  return filter;
}

std::vector<std::string> first_pass_arguments(const RunSettings& settings) {
  return {"-i",  settings.input, "-hide_banner",
          "-vn", "-af",          compose_first_pass_filter(settings.i, settings.lra, settings.tp),
          "-f",  "null",         "-"};
}

}  // namespace gainscout
