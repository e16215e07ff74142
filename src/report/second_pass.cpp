#include "report/second_pass.hpp"

#include <cmath>

#include "values/target_names.hpp"

namespace gainscout {

std::string compose_second_pass_options(const Targets& targets, const Loudness& loudness) {
  return "-af " + compose_loudnorm_filter(targets, loudness);
}

std::string compose_loudnorm_filter(const Targets& targets, const Loudness& loudness) {
  std::size_t measured_size = 0;
  for (const MeasuredField& field : measured_fields) measured_size += (loudness.*field.text).size();
  std::string options;
  options.reserve(160 + measured_size);
  options += "loudnorm=linear=true";
  for (const TargetName& name : target_names) {
    options += ':';
    options += name.second_pass_parameter;
    options += '=';
    format_target(targets.*name.value, options);
  }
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

double rounded_gain(double gain_db) {
  // The tiny nudge keeps a gain such as 6.4, which is 639.99999... hundredths in binary, from
  // losing one of them.
  return std::floor(gain_db * 100 + 1e-6) / 100;
}

}  // namespace gainscout
