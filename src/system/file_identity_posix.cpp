/*
 * Reads device and inode through stat, so two hard links to one file compare equal; failure gives
 * none.
 */
#include <sys/stat.h>

#include "system/file_identity.hpp"

namespace gainscout {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace gainscout
