#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "expected.hpp"
#include "report/loudness.hpp"

namespace gainscout {

// Why the report could not be read, and where: `line` counts from 1 at the first line of the
// report text, `column` counts bytes, 0 being just after a line feed.
struct ReportReadError {
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  // Error("<message in quoted form>", line: L, column: C)
  std::string display() const;
};

// Reads the report text as one JSON value that yields a Loudness: an object with the five keys
// as strings, in any order, among other keys of any type; or an array of five strings in field
// order. Strict JSON: the values of other keys are checked to any depth but not kept, numbers
// follow the JSON grammar, whitespace is space, tab, line feed and carriage return. The first
// fault ends the reading with its message and the position of the byte it concerns (line from 1,
// column in bytes). A repeated or missing key of the five, or one that is not a string, is a
// fault. Never recurses, so no input can exhaust the stack: a skipped value keeps one bit per
// open bracket. Allocates the five texts, and on a fault its message.
[[nodiscard]] Expected<Loudness, ReportReadError> parse_loudness(std::string_view report);

}  // namespace gainscout
