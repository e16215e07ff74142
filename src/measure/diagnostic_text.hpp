#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gainscout {

// ffmpeg's whole standard error as UTF-8.
using DiagnosticText = std::string;

// Decodes the captured bytes as UTF-8, each maximal ill-formed subpart becoming one U+FFFD
// (the substitution that the Unicode Standard recommends and the WHATWG decoder performs).
// Valid input is taken over as it is, without a copy and without allocating; otherwise a new
// text is built and the bytes are released. Never fails.
DiagnosticText decode_diagnostic_text(std::string bytes);

// One character of UTF-8 read at `position`, which moves past the bytes taken. An ill-formed
// sequence gives U+FFFD with `well_formed` false and stops before the first byte that does not
// fit, so that decoding resumes there. `position` must be before the end. Allocates nothing.
struct DecodedCharacter {
  char32_t code_point;
  bool well_formed;
};
DecodedCharacter decode_next_character(std::string_view bytes, std::size_t& position) noexcept;

}  // namespace gainscout
