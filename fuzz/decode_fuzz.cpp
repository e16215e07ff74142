// decode_diagnostic_text against a plain decoder written from the UTF-8 table: each maximal
// ill-formed subpart becomes one U+FFFD.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/diagnostic_text.hpp"

namespace {

// Takes one sequence per round: the lead byte fixes how many continuation bytes must follow, and
// the first byte that does not fit ends the sequence. E2 82 41 gives one U+FFFD for E2 82, then
// "A".
std::string reference_decode(const std::uint8_t* data, std::size_t size) {
  std::string out;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t lead = data[at];
    std::size_t needed = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++at;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      // Only the second byte has narrower bounds: these two keep out overlong three-byte forms and
      // the surrogates, and those for F0 and F4 keep out overlong four-byte forms and values above
      // U+10FFFF.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // A stray continuation byte, C0, C1 or F5 to FF cannot start a sequence, so each is replaced
      // on its own.
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    std::size_t taken = 1;
    bool complete = true;
    for (std::size_t i = 0; i < needed; ++i) {
      const std::size_t next = at + taken;
      const std::uint8_t lo = i == 0 ? low : 0x80;
      const std::uint8_t hi = i == 0 ? high : 0xBF;
      if (next >= size || data[next] < lo || data[next] > hi) {
        complete = false;
        break;
      }
      ++taken;
    }
    if (complete) {
      out.append(reinterpret_cast<const char*>(data + at), taken);
    } else {
      out += "\xEF\xBF\xBD";
    }
    // The byte that broke a sequence is not counted in taken, so the next round reads it as a
    // lead.
    at += taken;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string decoded =
      gainscout::decode_diagnostic_text(std::string(reinterpret_cast<const char*>(data), size));
  if (decoded != reference_decode(data, size)) std::abort();
  return 0;
}
