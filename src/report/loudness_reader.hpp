#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "expected.hpp"

namespace gainscout {

// The five measured values of the loudnorm report, as the texts the report gives.
struct Loudness {
  std::string input_i;
  std::string input_tp;
  std::string input_lra;
  std::string input_thresh;
  std::string target_offset;
};

struct ReportReadError {
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  // Error("<message in quoted form>", line: L, column: C)
  std::string display() const;
};

// Reads the report text as one JSON value that yields a Loudness: an object with the five keys
// as strings among other keys, or an array of five strings.
Expected<Loudness, ReportReadError> parse_loudness(std::string_view report);

}  // namespace gainscout
