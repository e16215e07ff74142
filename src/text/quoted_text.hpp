#pragma once

#include <string>
#include <string_view>

namespace gainscout {

// The quoted form of a text, as fatal reports and reader messages show it: between double
// quotes, with a backslash before each backslash, double quote and single quote; tab, carriage
// return and line feed as \t, \r and \n; characters that do not print, and combining marks, as
// \u{hex}. Keeps control characters of ffmpeg's output or of a file name from reaching the
// terminal. Each ill-formed UTF-8 sequence shows as one U+FFFD. Allocates the result.
std::string quoted(std::string_view text);

// A name as a user gave it (a file name, a stream title), for a line on a terminal: as it is
// when every character prints, the quoted form otherwise. Quotes and backslashes print as they
// are, so they alone do not make it quoted; an empty name shows as "". Allocates the result.
std::string shown_name(std::string_view name);

// With <iomanip> in the translation unit, a call quoted(s) on a std::string or a C string also
// finds std::quoted by argument-dependent lookup, and that template would win over the
// conversion to a view. These exact matches keep such calls here.
inline std::string quoted(const std::string& text) { return quoted(std::string_view(text)); }
inline std::string quoted(const char* text) { return quoted(std::string_view(text)); }

}  // namespace gainscout
