#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "system/system_error.hpp"

namespace gainscout {

enum class StandardStream { Output, Error };

// Passes the whole text to the stream's handle, looked up anew for this write. A process that
// has no such stream discards the text and succeeds. Platform file.
[[nodiscard]] std::optional<SystemError> write_to_system(StandardStream stream,
                                                         std::string_view text);

// Standard output's line buffer of 1024 bytes: text up to and including the last line end of
// a write goes to the system at once, with what the buffer held before; text after it waits
// until a later write would overflow the buffer or the run ends; a write of 1024 bytes or more
// goes to the system directly once the buffer is empty. Never allocates. On a failed write the
// buffered text is dropped, so nothing reaches the system twice.
class LineBufferedOutput {
 public:
  using Sink = std::function<std::optional<SystemError>(std::string_view)>;
  static constexpr std::size_t capacity = 1024;

  explicit LineBufferedOutput(Sink sink) : sink_(std::move(sink)) {}

  [[nodiscard]] std::optional<SystemError> write(std::string_view text);
  [[nodiscard]] std::optional<SystemError> flush();

 private:
  std::optional<SystemError> pass(std::string_view text);

  std::mutex lock_;
  Sink sink_;
  char buffer_[capacity] = {};
  std::size_t used_ = 0;
};

LineBufferedOutput& standard_output();

// Standard error is unbuffered; a failure to write it is ignored.
void write_standard_error(std::string_view text);

}  // namespace gainscout
