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

// A text laid out in indented blocks (a help text) with each line of more than `width` columns
// broken at its last space that fits, the rest carried to the start of the next line where that
// line goes on the same block (at the line's hanging indent: where the text after a run of two
// spaces, or after "2. ", starts), else onto a line of its own at that indent; the lines carried
// to are broken in their turn. Lines that fit, and a word too long for any line, stay as they
// are.
std::string fit_to_columns(std::string_view text, std::size_t width);

}  // namespace gainscout
