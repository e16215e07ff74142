#pragma once

#include <string_view>

namespace gainscout {

// The one place that decides what kind of line ffmpeg wrote, for the readers that keep its
// output and for the notes that explain it.

// Whether `line` speaks of the input as ffmpeg names it: the input as given, then ": " (up to
// 5.1, "in.wav: No such file or directory"). An empty input is named by no line.
constexpr bool names_input(std::string_view line, std::string_view input) noexcept {
  return !input.empty() && line.starts_with(input) && line.substr(input.size()).starts_with(": ");
}

// Whether `line` holds nothing but spaces, tabs and carriage returns.
constexpr bool is_blank_line(std::string_view line) noexcept {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace gainscout
