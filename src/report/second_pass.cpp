#include "report/second_pass.hpp"

#include "values/target_value.hpp"

namespace gainscout {

std::string compose_second_pass_options(float i, float lra, float tp, const Loudness& loudness) {
  std::string options;
  options.reserve(160 + loudness.input_i.size() + loudness.input_tp.size() +
                  loudness.input_lra.size() + loudness.input_thresh.size() +
                  loudness.target_offset.size());
  options += "-af loudnorm=linear=true:I=";
  format_target(i, options);
  options += ":LRA=";
  format_target(lra, options);
  options += ":TP=";
  format_target(tp, options);
  // The measured texts go in as ffmpeg wrote them: loudnorm reads them back itself.
  options += ":measured_I=";
  options += loudness.input_i;
  options += ":measured_TP=";
  options += loudness.input_tp;
  options += ":measured_LRA=";
  options += loudness.input_lra;
  options += ":measured_thresh=";
  options += loudness.input_thresh;
  options += ":offset=";
  options += loudness.target_offset;
  options += ":print_format=summary";
  return options;
}

}  // namespace gainscout
