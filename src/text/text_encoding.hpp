#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gainscout {

// Reading and checking the program's UTF-8, and converting between it and the UTF-16 of the
// Windows interfaces (the command line, system messages, the console). Neutral code, so that it
// is tested on every platform.

// One character of UTF-8 read at `position`, which moves past the bytes taken. An ill-formed
// sequence gives U+FFFD with `well_formed` false and stops before the first byte that does not
// fit, so that decoding resumes there: each maximal ill-formed subpart is one U+FFFD.
// `position` must be before the end. Allocates nothing.
struct DecodedCharacter {
  char32_t code_point;
  bool well_formed;
};
DecodedCharacter decode_next_character(std::string_view bytes, std::size_t& position) noexcept;

// The length of the longest well-formed UTF-8 start of `bytes`: where the first ill-formed
// sequence begins, or the size when there is none. Built for long texts that are nearly all
// ASCII, such as ffmpeg's output: runs of ASCII are passed over a block at a time. Allocates
// nothing.
std::size_t valid_utf8_length(std::string_view bytes) noexcept;

// Whether `bytes` is well-formed UTF-8 as a whole: no overlong forms, no surrogates, nothing
// above U+10FFFF and no sequence cut off by the end. Allocates nothing.
inline bool is_valid_utf8(std::string_view bytes) noexcept {
  return valid_utf8_length(bytes) == bytes.size();
}

// Appends the UTF-8 form of a code point (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// The UTF-16 form of one code point (not a surrogate, at most U+10FFFF): one unit below
// U+10000, a high and a low surrogate above.
struct Utf16Units {
  std::array<char16_t, 2> units;
  std::size_t count;
  std::u16string_view view() const noexcept { return {units.data(), count}; }
};
Utf16Units encode_utf16(char32_t code_point) noexcept;

// UTF-16 to UTF-8. Returns nothing when the text holds a surrogate that is not part of a pair
// (high then low): such a text is not Unicode and has no UTF-8 form. Allocates the result.
std::optional<std::string> utf16_to_utf8(std::u16string_view text);

// UTF-8 to UTF-16 into `out`, which must hold at least text.size() units (no character takes
// more UTF-16 units than UTF-8 bytes). Each maximal ill-formed subpart becomes one U+FFFD.
// Returns the number of units written. Allocates nothing, so that it can serve the message
// written when memory is exhausted.
std::size_t utf8_to_utf16(std::string_view text, std::span<char16_t> out) noexcept;

// The most UTF-8 bytes that one write to the Windows console carries.
inline constexpr std::size_t console_chunk_limit = 4096;

// The length of the first piece of `text` to write to the console: all of it when it fits the
// limit, otherwise at most `limit` bytes ending before a character that the limit would cut in
// two. Bytes that belong to no character may be cut anywhere. Never 0 for a text that is not
// empty when `limit` is at least 4.
std::size_t console_chunk_length(std::string_view text,
                                 std::size_t limit = console_chunk_limit) noexcept;

}  // namespace gainscout
