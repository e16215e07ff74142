#include <windows.h>

#include "system/file_time.hpp"

namespace gainscout {

std::optional<std::int64_t> modification_time(const std::filesystem::path& path) {
  // The attributes of the file a link points to: a handle opened on the path follows links.
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  FILETIME written{};
  const BOOL known = GetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) |
                                   written.dwLowDateTime);
}

}  // namespace gainscout
