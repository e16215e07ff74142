#pragma once

#include <string_view>

#include "measure/line_tail.hpp"

namespace gainscout::testing {

// The tail of a whole text, fed to the line tail in one piece.
inline DiagnosticTail tail_of_text(std::string_view text) {
  LineTail tail;
  tail.feed(text);
  return tail.finish();
}

}  // namespace gainscout::testing
