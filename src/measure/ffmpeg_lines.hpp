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

// Whether `line` is ffmpeg reporting a frame of the input it could not decode, as a damaged
// recording makes it do while the analysis goes on: "Error while decoding stream #0:0: ...",
// "[mp3float @ 0x...] Header missing", "... Invalid data found when processing input".
constexpr bool is_decoding_error(std::string_view line) noexcept {
  return line.find("Error while decoding") != std::string_view::npos ||
         line.find("Invalid data found") != std::string_view::npos ||
         line.find("Header missing") != std::string_view::npos;
}

}  // namespace gainscout
