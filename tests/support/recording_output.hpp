#pragma once

// Standard output's line buffer over a sink that records each piece passed to the system, or
// over one that always fails, for the tests of what reaches the system and when.

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/standard_streams.hpp"

namespace gainscout::testing {

struct Recorder {
  std::vector<std::string> writes;
  LineBufferedOutput output{[this](std::string_view text) -> std::optional<SystemError> {
    writes.emplace_back(text);
    return std::nullopt;
  }};
};

// Every write fails as a pipe does whose reader has gone.
inline LineBufferedOutput failing_output() {
  return LineBufferedOutput(
      [](std::string_view) -> std::optional<SystemError> { return SystemError(EPIPE); });
}

}  // namespace gainscout::testing
