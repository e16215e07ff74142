#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gainscout {

// The help text is laid out for this many columns, whatever the terminal: the same bytes go to a
// console, a pipe or a file.
inline constexpr std::size_t help_line_width = 120;

// The author line the program was built with (the GAINSCOUT_AUTHOR build setting).
std::string_view build_author_line();

// The name in the help header and the version line: "gainscout", unless the invocation name
// holds a space; then the invocation name with every space turned into "-", so that a renamed
// copy such as "loud scan.exe" still shows one word.
std::string header_name(std::string_view invocation_name);

// One row of the FLAGS, OPTIONS or ARGS section, without a line end: four spaces, the entry,
// spaces up to `help_column` (counted from the start of the row), then the help text. A help
// text of `fill_width` columns or more is filled to that width, each continuation line starting
// with spaces up to the help column.
std::string render_help_row(std::string_view entry, std::string_view help, std::size_t help_column,
                            std::size_t fill_width);

// The whole help text with the given author line, ending in one line end.
std::string render_help(std::string_view invocation_name, std::string_view author_line);

// The whole help text with the author line of the build, ending in one line end.
std::string render_help(std::string_view invocation_name);

// "gainscout 0.1.0" and one line end.
std::string render_version(std::string_view invocation_name);

}  // namespace gainscout
