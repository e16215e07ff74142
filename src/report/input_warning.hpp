#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "measure/ffmpeg_output.hpp"

namespace gainscout {

// "gainscout: warning: <input>: ", the start of every warning: the input named as the user gave
// it (shown_name), so that the warnings of many files can be told apart. Scripts look for the
// fixed "gainscout: warning: " in front.
std::string warning_prefix(std::string_view input);

// When the input has more than one audio stream: one line that says how many, which one loudnorm
// measured (its index, language and title where ffmpeg gives them), and how to keep the others
// safe: the option string applied to the measured stream alone, another track measured on its
// own after extracting it. Empty for one stream or none, or when the mapping was not seen.
std::string several_streams_warning(std::string_view input, const InputRecord& record);

// When ffmpeg reported frames it could not decode during the analysis (a damaged recording):
// one line with the count and the first such line, quoted. Empty for none.
std::string decoding_warning(std::string_view input, std::uint64_t count,
                             std::string_view first_line);

}  // namespace gainscout
