#include <windows.h>

#include "system/file_lock.hpp"

namespace gainscout {

Expected<FileLock, FileLock::Failure> FileLock::take(const std::filesystem::path& path) {
  // Shared with no one, and removed by the system when the last handle closes, also when the
  // process is ended.
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const SystemError error = SystemError::last();
    const bool held =
        error.code() == ERROR_SHARING_VIOLATION || error.code() == ERROR_ACCESS_DENIED;
    return Failure{held && std::filesystem::exists(path), error};
  }
  return FileLock(path, reinterpret_cast<std::intptr_t>(file));
}

FileLock::FileLock(FileLock&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = -1;
}

FileLock::~FileLock() {
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace gainscout
