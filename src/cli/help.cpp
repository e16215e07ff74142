/*
 * Builds the help text and the version line as strings and prints nothing itself. The help text
 * runs from the version line, author line and description through the usage line to three
 * sections. Each section first measures its rows to find one shared help column, then lays them
 * out one by one. Flags, options and defaults come from the tables that the command-line reader
 * also uses, so a change there shows up here too.
 */
#include "cli/help.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "cli/argument_set.hpp"
#include "cli/command_line.hpp"
#include "text/text_layout.hpp"

namespace gainscout {
namespace {

constexpr std::string_view version = GAINSCOUT_VERSION;

constexpr std::string_view about_text =
    "Helper for linear audio loudness normalization using ffmpeg's loudnorm filter.\n"
    "Performs the loudness scanning pass of the given file and outputs the string\n"
    "of desired loudnorm options to be included in ffmpeg arguments.\n"
    "\n"
    "Designed to work using your shell's command substitution. Bash example:\n"
    "    'ffmpeg -i input.mov -c:v copy -c:a libopus $(gainscout input.mov) normalized.mkv'\n"
    "Windows CMD:\n"
    "    'for /f \"tokens=*\" %i in ('gainscout input.mov') do ffmpeg -i input.mov -c:v copy "
    "-c:a libopus %i normalized.mkv'";

constexpr std::string_view indent = "    ";

// One row before layout. The counted width leaves out the short form "-x, ", which the section's
// entry offset makes up for.
struct HelpRow {
  std::string entry;
  std::size_t counted_width;  // how much of the entry sets the help column
  std::string help;
};

// Flags and options put their help W + 12 columns in (the indent, "-x, ", the widest long form
// and four spaces); arguments W + 8, having no short form. Both fill their help to 108 - W.
std::string render_section(std::string_view title, std::span<const HelpRow> rows,
                           std::size_t entry_offset) {
  // With FLAGS, the widest long form is "--version", 9 columns, so help starts at column 9 + 12 =
  // 21 and fills 120 - 12 - 9 = 99 columns.
  std::size_t widest = 2;
  for (const HelpRow& row : rows) widest = std::max(widest, row.counted_width);
  const std::size_t help_column = widest + entry_offset;
  // The comparison comes first because the subtraction is unsigned: an entry of 108 columns or
  // more would wrap round to a huge width, so it gets 1 instead.
  const std::size_t fill_width = help_line_width - 12 > widest ? help_line_width - 12 - widest : 1;
  std::string section(title);
  section += '\n';
  for (const HelpRow& row : rows) {
    section += render_help_row(row.entry, row.help, help_column, fill_width);
    section += '\n';
  }
  return section;
}

HelpRow flag_row(const FlagDefinition& flag) {
  std::string long_form = "--";
  long_form += flag.long_form;
  HelpRow row;
  row.entry = std::string{'-', flag.short_form} + ", " + long_form;
  row.counted_width = display_width(long_form);
  row.help = flag.help;
  return row;
}

std::string flags_section() {
  const std::array<HelpRow, 2> rows{flag_row(help_flag), flag_row(version_flag)};
  return render_section("FLAGS:", rows, 12);
}

std::string options_section() {
  std::vector<HelpRow> rows;
  for (const TargetOptionDefinition& option : target_options) {
    HelpRow row;
    const std::string form = shown_form(option);
    row.entry = std::string{'-', option.short_form} + ", " + form;
    row.counted_width = display_width(form);
    row.help = option.help;
    // The suffix is the text that the reader puts in for a missing value. The help string spells
    // the same default out by hand, so the two must be changed together.
    row.help += " [default: ";
    row.help += option.default_text;
    row.help += ']';
    rows.push_back(std::move(row));
  }
  return render_section("OPTIONS:", rows, 12);
}

std::string arguments_section() {
  std::string entry = "<";
  entry += input_value_name;
  entry += '>';
  // The entry is copied, not moved, because the braces evaluate left to right and its width is
  // still read afterwards.
  const std::array<HelpRow, 1> rows{{{entry, display_width(entry), std::string(input_help)}}};
  return render_section("ARGS:", rows, 8);
}

}  // namespace

std::string_view build_author_line() { return GAINSCOUT_AUTHOR; }

std::string header_name(std::string_view invocation_name) {
  if (invocation_name.find(' ') == std::string_view::npos) return std::string(application_name);
  std::string name(invocation_name);
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

std::string render_help_row(std::string_view entry, std::string_view help, std::size_t help_column,
                            std::size_t fill_width) {
  std::string row(indent);
  row += entry;
  const std::size_t used = indent.size() + display_width(entry);
  // Without this test, an entry reaching past the column would make the unsigned difference wrap.
  if (help_column > used) row.append(help_column - used, ' ');
  if (display_width(help) < fill_width) {
    row += help;
    return row;
  }
  for (const char c : wrap_text(help, fill_width)) {
    row += c;
    if (c == '\n') row.append(help_column, ' ');
  }
  return row;
}

std::string render_help(std::string_view invocation_name, std::string_view author_line) {
  const std::string header = render_version(invocation_name);
  // The version line brings its own line end, which is cut off before wrapping and added back
  // below.
  std::string text =
      wrap_text(std::string_view(header).substr(0, header.size() - 1), help_line_width);
  text += '\n';
  text += wrap_text(author_line, help_line_width);
  text += '\n';
  text += wrap_text(about_text, help_line_width);
  text += "\n\nUSAGE:\n";
  text += indent;
  text += render_usage(invocation_name);
  text += "\n\n";
  // Each section ends its last row with a line end, so one more makes the blank line between
  // sections, and none is added after the last.
  text += flags_section();
  text += '\n';
  text += options_section();
  text += '\n';
  text += arguments_section();
  return text;
}

std::string render_help(std::string_view invocation_name) {
  return render_help(invocation_name, build_author_line());
}

std::string render_version(std::string_view invocation_name) {
  std::string line = header_name(invocation_name);
  line += ' ';
  line += version;
  line += '\n';
  return line;
}

}  // namespace gainscout
