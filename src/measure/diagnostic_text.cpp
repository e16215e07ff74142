#include "measure/diagnostic_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Where the first ill-formed sequence starts, or the size when there is none. ffmpeg's output
// is almost all ASCII, so 32 bytes at a time are passed over while none has its top bit set
// (the four words are combined before the test so that the compiler can keep the loop wide).
// A block that fails the test is walked to its end byte by byte before the next block test.
std::size_t first_ill_formed(std::string_view bytes) noexcept {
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

}  // namespace

DiagnosticText decode_diagnostic_text(std::string bytes) {
  const std::string_view view(bytes);
  std::size_t position = first_ill_formed(view);
  if (position == view.size()) return bytes;

  // Each replacement grows the text by at most two bytes (one byte becomes three); one
  // reservation for the common case of a few stray bytes keeps it to a single allocation.
  std::string text;
  text.reserve(view.size() + view.size() / 8 + 16);
  text.append(view.substr(0, position));
  while (position < view.size()) {
    const std::size_t start = position;
    if (decode_next_character(view, position).well_formed) {
      text.append(view.substr(start, position - start));
    } else {
      text.append(replacement_character);
    }
  }
  return text;
}

}  // namespace gainscout
