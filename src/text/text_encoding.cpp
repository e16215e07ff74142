#include "text/text_encoding.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gainscout {
namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

DecodedCharacter decode_next_character(std::string_view bytes, std::size_t& position) noexcept {
  const auto byte_at = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const unsigned char first = byte_at(position++);
  if (first < 0x80) return {first, true};

  // The lead byte fixes how many continuation bytes follow and, for E0, ED, F0 and F4, a
  // narrower range for the first of them: that range is what rules out overlong forms,
  // surrogates and code points above U+10FFFF without decoding them first.
  int needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  char32_t code_point = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    needed = 1;
    code_point = first & 0x1Fu;
  } else if (first >= 0xE0 && first <= 0xEF) {
    needed = 2;
    code_point = first & 0x0Fu;
    if (first == 0xE0) lower = 0xA0;
    if (first == 0xED) upper = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    needed = 3;
    code_point = first & 0x07u;
    if (first == 0xF0) lower = 0x90;
    if (first == 0xF4) upper = 0x8F;
  } else {
    return {U'\uFFFD', false};
  }
  for (; needed > 0; --needed) {
    // A byte that does not fit is not taken: it may start the next character.
    if (position == bytes.size()) return {U'\uFFFD', false};
    const unsigned char next = byte_at(position);
    if (next < lower || next > upper) return {U'\uFFFD', false};
    code_point = (code_point << 6) | (next & 0x3Fu);
    ++position;
    lower = 0x80;
    upper = 0xBF;
  }
  return {code_point, true};
}

std::size_t valid_utf8_length(std::string_view bytes) noexcept {
  // 32 bytes at a time are passed over while none has its top bit set (the four words are
  // combined before the test so that the compiler can keep the loop wide). A block that fails
  // the test is walked byte by byte to its end, and a character that starts in it may end in
  // the next block, before the next block test.
  constexpr std::size_t block = 32;
  constexpr std::uint64_t top_bits = 0x8080808080808080u;
  std::size_t position = 0;
  while (position < bytes.size()) {
    if (bytes.size() - position >= block) {
      std::uint64_t words[block / 8];
      std::memcpy(words, bytes.data() + position, sizeof words);
      if (((words[0] | words[1] | words[2] | words[3]) & top_bits) == 0) {
        position += block;
        continue;
      }
    }
    const std::size_t block_end = std::min(bytes.size(), position + block);
    while (position < block_end) {
      if (static_cast<unsigned char>(bytes[position]) < 0x80) {
        ++position;
        continue;
      }
      const std::size_t start = position;
      if (!decode_next_character(bytes, position).well_formed) return start;
    }
  }
  return bytes.size();
}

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

Utf16Units encode_utf16(char32_t code_point) noexcept {
  if (code_point < 0x10000) return {{static_cast<char16_t>(code_point), u'\0'}, 1};
  const char32_t offset = code_point - 0x10000;
  return {{static_cast<char16_t>(0xD800 + (offset >> 10)),
           static_cast<char16_t>(0xDC00 + (offset & 0x3FF))},
          2};
}

std::optional<std::string> utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char16_t unit = text[index];
    if (is_low_surrogate(unit)) return std::nullopt;
    if (!is_high_surrogate(unit)) {
      append_utf8(out, unit);
      continue;
    }
    if (index + 1 == text.size() || !is_low_surrogate(text[index + 1])) return std::nullopt;
    const char16_t low = text[++index];
    append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                         (static_cast<char32_t>(low) - 0xDC00));
  }
  return out;
}

std::size_t utf8_to_utf16(std::string_view text, std::span<char16_t> out) noexcept {
  std::size_t written = 0;
  for (std::size_t position = 0; position < text.size();) {
    const Utf16Units units = encode_utf16(decode_next_character(text, position).code_point);
    for (std::size_t unit = 0; unit < units.count; ++unit) out[written++] = units.units[unit];
  }
  return written;
}

std::size_t console_chunk_length(std::string_view text, std::size_t limit) noexcept {
  if (text.size() <= limit) return text.size();
  // A character is at most four bytes long, so its first byte is at most three bytes before the
  // byte that would begin the next piece.
  std::size_t cut = limit;
  for (int step = 0; step < 3 && cut > 0 && is_continuation(static_cast<unsigned char>(text[cut]));
       ++step) {
    --cut;
  }
  if (cut > 0 && static_cast<unsigned char>(text[cut]) >= 0xC0) return cut;
  return limit;
}

}  // namespace gainscout
