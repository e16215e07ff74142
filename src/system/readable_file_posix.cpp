/*
 * Tests on POSIX whether a file opens for reading.
 */
#include <fcntl.h>
#include <unistd.h>

#include "system/readable_file.hpp"

namespace gainscout {

std::optional<SystemError> read_error(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a FIFO that has no writer from blocking the open.
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return SystemError::last();
  ::close(file);
  return std::nullopt;
}

}  // namespace gainscout
