/*
 * Turns arbitrary bytes into a double-quoted text. quoted() pulls one character at a time from
 * next_character and writes it as a short escape, a hex escape or, through append_utf8, plain
 * UTF-8. U+FFFD, which stands for ill-formed bytes, is in no escaped range and so is written as
 * itself.
 */
#include "quoted_text.hpp"

#include <array>
#include <cstdint>

namespace gainscout {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Characters written as escapes: controls, invisible format characters, line and paragraph
// separators, non-characters, and the combining marks (which would otherwise attach themselves
// to the quote or the backslash before them).
constexpr std::array<Range, 26> escaped_ranges{{
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F},
    {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x061C, 0x061C}, {0x064B, 0x065F},
    {0x180E, 0x180E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20FF}, {0x302A, 0x302F},
    {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF}, {0x1D165, 0x1D169}, {0x1D16D, 0x1D182},
    {0xE0000, 0xE0FFF}, {0x10FFFE, 0x10FFFF},
}};

// Needs escaped_ranges in ascending order: the first range that starts past c ends the search, so
// U+0041 stops at 0x007F.
bool is_escaped(char32_t c) {
  for (const Range& range : escaped_ranges) {
    if (c < range.first) return false;
    if (c <= range.last) return true;
  }
  return false;
}

// Decodes one character at text[at]; on an ill-formed sequence yields U+FFFD for one byte.
char32_t next_character(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  // Length 0 marks a byte that cannot lead: a continuation byte, 0xC0 and 0xC1 (always overlong),
  // or 0xF5 and up.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 1) return text[at++] & 0x7F;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return U'\uFFFD';
  }
  // Keeps the lead's payload bits: the mask is 0x1F for two bytes, 0x0F for three, 0x07 for four.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      // Stepping one byte lets the byte that broke the sequence be read afresh: a quote after 0xE2
      // still gets its backslash.
      ++at;
      return U'\uFFFD';
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Overlong forms fail here, as E0 80 80 gives 0, below 0x800; so do surrogates.
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return U'\uFFFD';
  }
  at += length;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  // No step in the loop header: each next_character call moves at forward by at least one byte.
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = next_character(text, at);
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
          // Starts at the highest of six hex digits and skips leading zeros, but never the last
          // digit: U+200B gives 200b, U+0000 gives 0.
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

}  // namespace gainscout
