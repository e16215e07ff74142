#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace gainscout {

// What a file or folder is, whatever name it is reached by (another drive letter for it, a
// share, a bind mount, a link): the device it is on and its number there, as the system gives
// them: st_dev and st_ino on POSIX, the volume's serial number and the file's index on Windows.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what `path` names, links followed; none when the system cannot be asked (it
// does not exist). Platform file.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace gainscout
