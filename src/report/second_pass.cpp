#include "report/second_pass.hpp"

namespace gainscout {

std::string compose_second_pass_options(const Targets& targets, const Loudness& loudness) {
  std::size_t measured_size = 0;
  for (const MeasuredField& field : measured_fields) measured_size += (loudness.*field.text).size();
  std::string options;
  options.reserve(160 + measured_size);
  options += "-af loudnorm=linear=true:I=";
  format_target(targets.i, options);
  options += ":LRA=";
  format_target(targets.lra, options);
  options += ":TP=";
  format_target(targets.tp, options);
  // The measured texts go in as ffmpeg wrote them: loudnorm reads them back itself.
  for (const MeasuredField& field : measured_fields) {
    options += ':';
    options += field.option_name;
    options += '=';
    options += loudness.*field.text;
  }
  options += ":print_format=summary";
  return options;
}

}  // namespace gainscout
