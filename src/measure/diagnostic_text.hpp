#pragma once

#include <string>

namespace gainscout {

// ffmpeg's whole standard error as UTF-8.
using DiagnosticText = std::string;

// Decodes the captured bytes as UTF-8, each maximal ill-formed subpart becoming one U+FFFD.
// Valid input is taken over as it is, without a copy.
DiagnosticText decode_diagnostic_text(std::string bytes);

}  // namespace gainscout
