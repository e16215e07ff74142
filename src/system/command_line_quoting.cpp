#include "system/command_line_quoting.hpp"

#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

void append_word(std::u16string& out, std::string_view word, bool always_quote) {
  const bool quote =
      always_quote || word.empty() || word.find_first_of(" \t") != std::string_view::npos;
  if (quote) out += u'"';
  // Backslashes mean something to the child's splitter only in front of a double quote; the
  // count of the run just written decides how many more that quote needs.
  std::size_t backslashes = 0;
  std::size_t position = 0;
  while (position < word.size()) {
    const char32_t code_point = decode_next_character(word, position).code_point;
    if (code_point == U'\\') {
      ++backslashes;
    } else if (code_point == U'"') {
      out.append(backslashes + 1, u'\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    out += encode_utf16(code_point).view();
  }
  if (quote) {
    // The closing quote must not be read as escaped by the backslashes that end the word.
    out.append(backslashes, u'\\');
    out += u'"';
  }
}

}  // namespace

std::u16string build_command_line(std::string_view program,
                                  std::span<const std::string> arguments) {
  std::u16string line;
  append_word(line, program, true);
  for (const std::string& argument : arguments) {
    line += u' ';
    append_word(line, argument, false);
  }
  return line;
}

}  // namespace gainscout
