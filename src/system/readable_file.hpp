#pragma once

#include <filesystem>
#include <optional>

#include "system/system_error.hpp"

namespace gainscout {

// Why the file at `path` cannot be opened for reading, or none when it can: opened and closed
// at once, links followed. Only for files that do not block on opening (not a FIFO). Platform
// file.
std::optional<SystemError> read_error(const std::filesystem::path& path);

}  // namespace gainscout
