#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gainscout::testing {

// Texts that put an ill-formed or a cut sequence where the UTF-8 scan's 32-byte blocks meet:
// the last byte of a block, the first and second byte of the next, and characters that begin in
// one block and end in the next. The scan passes over a block of ASCII whole and walks any other
// block byte by byte, so a fault at an edge is one that only such a text shows.
struct Utf8BlockCase {
  std::string what;
  std::string bytes;
  std::size_t valid_length;  // where the first ill-formed sequence begins
  std::string decoded;       // each maximal ill-formed subpart as U+FFFD
};

inline std::vector<Utf8BlockCase> utf8_block_cases() {
  const std::string fffd = "\xEF\xBF\xBD";
  const auto a = [](std::size_t count) { return std::string(count, 'a'); };
  const auto b = [](std::size_t count) { return std::string(count, 'b'); };
  std::vector<Utf8BlockCase> cases{
      // One stray byte on either side of the first edge.
      {"FF at 31", a(31) + "\xFF" + b(32), 31, a(31) + fffd + b(32)},
      {"FF at 32", a(32) + "\xFF" + b(31), 32, a(32) + fffd + b(31)},
      {"FF at 33", a(33) + "\xFF" + b(30), 33, a(33) + fffd + b(30)},
      {"continuation alone at 32", a(32) + "\x80" + b(40), 32, a(32) + fffd + b(40)},
      // In a short last piece, which is always walked.
      {"FF at 40 of 41", a(40) + "\xFF", 40, a(40) + fffd},
      // Characters that straddle the edge are whole.
      {"two bytes over 31|32", a(31) + "\xC3\xA9" + b(31), 64, a(31) + "\xC3\xA9" + b(31)},
      {"three bytes over 30|32", a(30) + "\xE2\x82\xAC" + b(40), 73,
       a(30) + "\xE2\x82\xAC" + b(40)},
      {"four bytes over 31|32", a(31) + "\xF0\x9F\x8E\xB5" + b(40), 75,
       a(31) + "\xF0\x9F\x8E\xB5" + b(40)},
      // A character begun before the edge and broken after it.
      {"three bytes cut by ASCII at 33", a(31) + "\xE2\x82" + b(31), 31, a(31) + fffd + b(31)},
      {"four bytes with a bad third byte at 33", a(31) + "\xF0\x9F\xFF\xB5" + b(30), 31,
       a(31) + fffd + fffd + fffd + b(30)},
      {"four bytes begun at 32, cut by the end", a(32) + "\xF0\x9F", 32, a(32) + fffd},
      // After a straddling character the scan goes on in blocks of its own: the next block
      // starts at 33, and its last and first bytes are 64 and 65.
      {"FF at 64 after a straddle", a(31) + "\xC3\xA9" + b(31) + "\xFF" + b(40), 64,
       a(31) + "\xC3\xA9" + b(31) + fffd + b(40)},
      {"FF at 65 after a straddle", a(31) + "\xC3\xA9" + b(32) + "\xFF" + b(40), 65,
       a(31) + "\xC3\xA9" + b(32) + fffd + b(40)},
  };
  // The block test looks at a block as four words of eight bytes: a stray byte at each offset
  // of a whole block (the second, after one of ASCII), so that every word of it is tried.
  for (std::size_t offset = 0; offset < 32; ++offset) {
    const std::size_t at = 32 + offset;
    cases.push_back({"FF at " + std::to_string(at) + " of 96", a(at) + "\xFF" + b(95 - at), at,
                     a(at) + fffd + b(95 - at)});
  }
  return cases;
}

}  // namespace gainscout::testing
