#include "text/quoted_text.hpp"

#include <algorithm>
#include <iterator>

#include "text/text_encoding.hpp"
#include "text/unicode_tables.hpp"

namespace gainscout {
namespace {

// The characters that do not print, and the combining marks, which would otherwise attach
// themselves to the quote or backslash before them.
bool is_escaped(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return false;
  // An odd count of bounds at or below the code point puts it in an escaped run.
  const auto& bounds = unicode_tables::escape_bounds;
  const auto* after = std::upper_bound(std::begin(bounds), std::end(bounds), c);
  return (after - std::begin(bounds)) % 2 == 1;
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = decode_next_character(text, at).code_point;
    switch (c) {
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      case U'\'': out += "\\'"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      default:
        if (is_escaped(c)) {
          static constexpr char digits[] = "0123456789abcdef";
          out += "\\u{";
          int shift = 20;
          while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
          for (; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
          out += '}';
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

std::string shown_name(std::string_view name) {
  std::string form = quoted(name);
  // The quoted form without its quotes and the escapes of characters that print as they are:
  // the same text exactly when nothing else was escaped.
  std::string plain;
  for (std::size_t at = 1; at + 1 < form.size(); ++at) {
    if (form[at] == '\\' && (form[at + 1] == '\\' || form[at + 1] == '"' || form[at + 1] == '\'')) {
      ++at;
    }
    plain += form[at];
  }
  if (!name.empty() && plain == name) return std::string(name);
  return form;
}

std::string quoted_as_said(std::string_view line) {
  if (line.empty() || shown_name(line) != line) return quoted(line);
  std::string out(1, '"');
  out += line;
  out += '"';
  return out;
}

}  // namespace gainscout
