#pragma once

#include <string>

#include "report/loudness.hpp"
#include "values/target_value.hpp"

namespace gainscout {

// -af loudnorm=linear=true:I=..:LRA=..:TP=..:measured_I=..:measured_TP=..:measured_LRA=..:
// measured_thresh=..:offset=..:print_format=summary, the targets by format_target and the
// measured texts unchanged.
std::string compose_second_pass_options(const Targets& targets, const Loudness& loudness);

// The filter of those options alone: loudnorm=linear=true:...:print_format=summary.
std::string compose_loudnorm_filter(const Targets& targets, const Loudness& loudness);

// A gain in dB rounded down to hundredths, as ffmpeg's volume filter is given it, so that the
// peak that the gain was chosen for is never passed. (volume reads a gain in dB with three
// decimals or more wrongly, some tenths of a dB off: 27.916dB works as 27.72 dB.) Pure.
double rounded_gain(double gain_db);

}  // namespace gainscout
