/*
 * Hands the whole text to a file descriptor, repeating the call until nothing is left.
 */
#include <unistd.h>
#include <cerrno>

#include "system/standard_streams.hpp"

namespace gainscout {

std::optional<SystemError> write_to_system(StandardStream stream, std::string_view text) {
  const int descriptor = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0) {
      // Interrupted by a signal before any byte was written, so the same text is tried again.
      if (errno == EINTR) continue;
      if (errno == EBADF) return std::nullopt;  // no such stream: the text is discarded
      return SystemError::last();
    }
    // A write may be partial: 300 of 1000 bytes taken leaves 700.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace gainscout
