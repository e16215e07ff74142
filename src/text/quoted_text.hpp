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

// A line of another program's for a note to people, between double quotes: as it is when
// every character prints, so that a Windows path in it keeps its single backslashes
// ("C:\Music"); the quoted form otherwise. Allocates the result.
std::string quoted_as_said(std::string_view line);

// How a text is quoted: quoted, or quoted_as_said.
using Quoting = std::string (*)(std::string_view);

// With <iomanip> in the translation unit, a call quoted(s) on a std::string or a C string also
// finds std::quoted by argument-dependent lookup, and that template would win over the
// conversion to a view. These exact matches keep such calls here.
inline std::string quoted(const std::string& text) { return quoted(std::string_view(text)); }
inline std::string quoted(const char* text) { return quoted(std::string_view(text)); }

}  // namespace gainscout
