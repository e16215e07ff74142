#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gainscout {

// The width of a UTF-8 text in terminal columns: one per character, two for East Asian wide
// characters, none for combining marks and format characters (column_width).
std::size_t display_width(std::string_view text);

// Fills each line of the text on its own to at most `width` columns and joins the results with
// line ends, so existing line breaks and empty lines stay. Greedy: a line takes as many words as
// fit; at a break the run of spaces is dropped and the next line starts with the next word. A
// word may also break after a hyphen between two letters or digits ("loudness-|range"); a word
// too long for any line stays whole. A line that fits is returned unchanged.
std::string wrap_text(std::string_view text, std::size_t width);

}  // namespace gainscout
