#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "measure/line_tail.hpp"

namespace gainscout::testing {

// The tail of a whole text, fed to the line tail in one piece; `input` is the input's name as
// ffmpeg was given it.
inline DiagnosticTail tail_of_text(std::string_view text, std::string input = {}) {
  LineTail tail(std::move(input));
  tail.feed(text);
  return tail.finish();
}

// The same with the reports of an analysis of every track read too.
inline DiagnosticTail tracks_tail_of_text(std::string_view text) {
  LineTail tail({}, true);
  tail.feed(text);
  return tail.finish();
}

}  // namespace gainscout::testing
