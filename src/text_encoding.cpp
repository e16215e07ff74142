/*
 * Converts text between UTF-8 and UTF-16 and picks where long UTF-8 output can be split. The two
 * directions treat bad input differently: UTF-16 with an unpaired surrogate is refused as a whole,
 * while ill-formed UTF-8 is replaced piece by piece and decoding goes on. Both pass through a
 * single code point at a time, and no state is kept between calls.
 */
#include "text_encoding.hpp"

#include <cstdint>

namespace gainscout {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The branch fixes the byte count, and each later byte carries six bits: U+20AC becomes E2 82 AC.
// Surrogates are not checked here, so the caller must have paired them first.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

struct Decoded {
  char32_t code_point;
  // Bytes consumed, at least 1 even for ill-formed input, so a caller that removes them always
  // advances.
  std::size_t length;
};

// One character from the start of `text` (not empty), or U+FFFD for the maximal ill-formed
// subpart there. The second byte's range depends on the first byte: it is what keeps out
// overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
Decoded decode_utf8(std::string_view text) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return {first, 1};
  std::size_t needed = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t code_point = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    needed = 1;
    code_point = first & 0x1Fu;
  } else if (first >= 0xE0 && first <= 0xEF) {
    needed = 2;
    code_point = first & 0x0Fu;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    needed = 3;
    code_point = first & 0x07u;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return {replacement_character, 1};
  }
  for (std::size_t index = 1; index <= needed; ++index) {
    // The index excludes the byte that did not fit: E2 82 41 gives length 2, and 41 is then
    // decoded as its own character.
    if (index == text.size()) return {replacement_character, index};
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte < low || byte > high) return {replacement_character, index};
    code_point = (code_point << 6) | (byte & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, needed + 1};
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char16_t unit = text[index];
    // The low half of a valid pair is consumed together with its high half below, so one met here
    // has no partner.
    if (is_low_surrogate(unit)) return std::nullopt;
    if (!is_high_surrogate(unit)) {
      append_utf8(out, unit);
      continue;
    }
    if (index + 1 == text.size() || !is_low_surrogate(text[index + 1])) return std::nullopt;
    const char16_t low = text[++index];
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                         (static_cast<char32_t>(low) - 0xDC00));
  }
  return out;
}

std::size_t utf8_to_utf16(std::string_view text, std::span<char16_t> out) noexcept {
  std::size_t written = 0;
  while (!text.empty()) {
    const Decoded decoded = decode_utf8(text);
    text.remove_prefix(decoded.length);
    if (decoded.code_point < 0x10000) {
      out[written++] = static_cast<char16_t>(decoded.code_point);
    } else {
      // The offset fits in 20 bits, ten for each surrogate. Two units are written only for four
      // bytes read, which keeps within the size required of the buffer.
      const char32_t offset = decoded.code_point - 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 + (offset >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }
  }
  return written;
}

std::size_t console_chunk_length(std::string_view text, std::size_t limit) noexcept {
  if (text.size() <= limit) return text.size();
  // A character is at most four bytes long, so its first byte is at most three bytes before the
  // byte that would begin the next piece.
  std::size_t cut = limit;
  // Reading text[cut] is in bounds because the text is longer than the limit.
  for (int step = 0; step < 3 && cut > 0 && is_continuation(static_cast<unsigned char>(text[cut]));
       ++step) {
    --cut;
  }
  // With limit 4, "abc" followed by E2 82 AC steps back from 82 to E2 and returns 3. A cut of 0
  // falls through to the limit, since an empty piece would make no progress.
  if (cut > 0 && static_cast<unsigned char>(text[cut]) >= 0xC0) return cut;
  return limit;
}

}  // namespace gainscout
