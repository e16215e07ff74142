#pragma once

// Standard output's line buffer over a sink that records each piece passed to the system, or
// over one that always fails, for the tests of what reaches the system and when.

#include <cerrno>
#include <cstdint>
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

// The system's code for a pipe whose reader has gone: EPIPE, or ERROR_BROKEN_PIPE on Windows.
#ifdef _WIN32
inline constexpr std::int32_t broken_pipe_code = 109;
#else
inline constexpr std::int32_t broken_pipe_code = EPIPE;
#endif

// Every write fails with the platform's own broken pipe.
inline LineBufferedOutput broken_pipe_output() {
  return LineBufferedOutput(
      [](std::string_view) -> std::optional<SystemError> { return SystemError(broken_pipe_code); });
}

}  // namespace gainscout::testing
