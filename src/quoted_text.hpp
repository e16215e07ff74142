#pragma once

#include <string>
#include <string_view>

namespace gainscout {

// The quoted form of a text, as fatal reports and reader messages show it: between double
// quotes, with a backslash before each backslash, double quote and single quote; tab, carriage
// return and line feed as \t, \r and \n; characters that do not print, and combining marks, as
// \u{hex}. Keeps control characters of ffmpeg's output or of a file name from reaching the
// terminal. A byte that is not part of well-formed UTF-8 shows as U+FFFD. Allocates the result.
std::string quoted(std::string_view text);

}  // namespace gainscout
