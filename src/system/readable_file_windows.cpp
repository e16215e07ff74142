/*
 * Tests on Windows whether a file opens for reading.
 */
#include <windows.h>

#include "system/readable_file.hpp"

namespace gainscout {

std::optional<SystemError> read_error(const std::filesystem::path& path) {
  // Without write and delete sharing, a file that another program holds open for writing would
  // fail here with a sharing violation.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError::last();
  CloseHandle(file);
  return std::nullopt;
}

}  // namespace gainscout
