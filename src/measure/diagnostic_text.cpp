#include "measure/diagnostic_text.hpp"

namespace gainscout {

// Placeholder until the decoder lands.
DiagnosticText decode_diagnostic_text(std::string bytes) { return bytes; }

}  // namespace gainscout
