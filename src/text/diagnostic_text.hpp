#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gainscout {

// Decodes bytes of ffmpeg's standard error (a line that the line tail keeps) as UTF-8, each maximal
// ill-formed subpart becoming one U+FFFD (the substitution that the Unicode Standard recommends and
// the WHATWG decoder performs). Valid input is taken over as it is, without a copy and without
// allocating; otherwise a new text is built and the bytes are released. Never fails.
std::string decode_diagnostic_text(std::string bytes);

}  // namespace gainscout
