#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gainscout {

// Conversions between the program's UTF-8 and the UTF-16 of the Windows interfaces (the command
// line, system messages, the console). Neutral code, so that it is tested on every platform.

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
