#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "measure/ffmpeg_output.hpp"
#include "report/linearity.hpp"

namespace gainscout {

// One line for standard error that names the cause with its figures and, where there is one,
// the remedy: begins with warning_prefix(input) and ends with a line feed. Fixed texts; the
// figures are the report's texts, the targets' texts and computed values in fixed two decimals.
std::string linearity_warning(const LinearityCause& cause, std::string_view input);

// The line that follows the warnings of a dynamic second pass: loudnorm then resamples to
// 192 kHz, so the second pass wants -ar with the rate of the measured stream (48000 when the
// record does not give it).
std::string resampling_warning(std::string_view input, const InputRecord& record);

// The lines for all the causes, in their order, and the resampling line once when the second
// pass will run dynamically (some causes, none that makes it fail). Empty for no cause.
std::string linearity_warnings(const std::vector<LinearityCause>& causes, std::string_view input,
                               const InputRecord& record);

}  // namespace gainscout
