#pragma once

#include <cstdint>
#include <filesystem>

#include "expected.hpp"
#include "system/system_error.hpp"

namespace gainscout {

// A lock file that one process at a time holds, as git's are: taken by creating it, given up
// by removing it. The system's own lock on it is what counts, so a file that a killed process
// left behind is free again; on Windows the file is hidden and goes away with its holder.
// Platform file.
class FileLock {
 public:
  // Why a lock was not taken: held by another process, or the system's error.
  struct Failure {
    bool held = false;
    SystemError error{0};
  };

  // Takes the lock at `path`, creating the file; never waits.
  static Expected<FileLock, Failure> take(const std::filesystem::path& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();

 private:
  FileLock(std::filesystem::path path, std::intptr_t handle) noexcept
      : path_(std::move(path)), handle_(handle) {}

  std::filesystem::path path_;
  std::intptr_t handle_;  // a descriptor or a HANDLE; -1 once moved from
};

}  // namespace gainscout
