#pragma once

#include <cstddef>

namespace gainscout {

// Properties of single characters, looked up in the tables generated from the Unicode
// Character Database (text/unicode_tables.hpp). Each is a binary search over ranges; none
// allocates. A code point that is no character (a surrogate, above U+10FFFF) never reaches
// them: the decoder gives U+FFFD instead.

// The columns that a terminal gives the character: 0 for the combining marks and the format
// characters (general categories Mn, Mc, Me and Cf, all of which the quoted form escapes, so
// that a character shown as \u{hex} for being a mark never counts a column), 2 for the East
// Asian wide and fullwidth ones, 1 for every other, controls and unassigned code points
// included.
std::size_t column_width(char32_t code_point) noexcept;

// Whether the character is a letter or a digit of any script (general categories L* and N*).
bool is_letter_or_digit(char32_t code_point) noexcept;

// Whether the character is a combining mark (general categories Mn, Mc and Me), which belongs
// with the character before it.
bool is_mark(char32_t code_point) noexcept;

}  // namespace gainscout
