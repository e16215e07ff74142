#pragma once

// The standard error that the fake ffmpeg generates on request: lines of the kind ffmpeg
// repeats while it decodes a damaged or unusual file, the block below over and over, cut at
// the size asked for. Shared with the tests so that they can rebuild the exact bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace gainscout::testing {

inline std::string_view typical_warning_block() {
  return "[mp3float @ 0x55d5c1a2b3c0] Header missing\n"
         "Error while decoding stream #0:0: Invalid data found when processing input\n"
         "[mp3 @ 0x55d5c1a29f40] Estimating duration from bitrate, this may be inaccurate\n"
         "[aac @ 0x5581e0c3c800] Queue input is backward in time\n"
         "[flac @ 0x560e4b7d1a80] invalid sync code\n"
         "[wav @ 0x55f0b2c41e00] Ignoring metadata tag \"Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F"
         "e\"\n"
         "[Parsed_loudnorm_0 @ 0x557884164f40] Non-monotonous DTS in output stream 0:0\n"
         "size=N/A time=00:03:41.52 bitrate=N/A speed= 181x    \r";
}

// The first `size` bytes of `block` (not empty) repeated.
inline std::string repeated(std::string_view block, std::size_t size) {
  std::string text;
  text.reserve(size);
  while (text.size() < size) text.append(block.substr(0, size - text.size()));
  return text;
}

// The first `size` bytes of the typical block repeated.
inline std::string typical_warning_lines(std::size_t size) {
  return repeated(typical_warning_block(), size);
}

}  // namespace gainscout::testing
