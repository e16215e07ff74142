/*
 * Joins stat's seconds and nanoseconds into one count of nanoseconds.
 */
#include <sys/stat.h>

#include "system/file_time.hpp"

namespace gainscout {

std::optional<std::int64_t> modification_time(const std::filesystem::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  // Widened before multiplying; 2 s and 5 ns give 2'000'000'005.
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

}  // namespace gainscout
