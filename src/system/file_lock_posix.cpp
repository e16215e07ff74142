#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/file_lock.hpp"

namespace gainscout {

Expected<FileLock, FileLock::Failure> FileLock::take(const std::filesystem::path& path) {
  for (;;) {
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return Failure{false, SystemError::last()};
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(file);
      return Failure{error == EWOULDBLOCK, SystemError(error)};
    }
    // The holder before us may have removed the file between our open and our lock: then the
    // lock is on a file that no one else can find, and it is taken again on a new one.
    struct stat held {};
    struct stat named {};
    if (::fstat(file, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return FileLock(path, file);
    }
    ::close(file);
  }
}

FileLock::FileLock(FileLock&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = -1;
}

FileLock::~FileLock() {
  if (handle_ < 0) return;
  // Removed while it is still held, so that no one takes a lock on a file about to go.
  ::unlink(path_.c_str());
  ::close(static_cast<int>(handle_));
}

}  // namespace gainscout
