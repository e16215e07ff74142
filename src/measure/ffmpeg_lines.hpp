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

// ffmpeg redraws its stats line in place, ending each state with a carriage return, and other
// lines may follow a state on the same line. Of the pieces that the carriage returns divide
// `line` into, the last for which `keep` holds; an empty view when none does.
template <typename Keep>
constexpr std::string_view last_redrawn_piece(std::string_view line, Keep keep) {
  for (;;) {
    const std::size_t cut = line.find_last_of('\r');
    const std::string_view piece = cut == std::string_view::npos ? line : line.substr(cut + 1);
    if (keep(piece)) return piece;
    if (cut == std::string_view::npos) return {};
    line = line.substr(0, cut);
  }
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
