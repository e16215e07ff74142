#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace gainscout {

// When a file's contents last changed, in the system's finest steps (nanoseconds on Linux, 100
// ns on Windows), links followed; none when the file cannot be asked. Only comparable with
// another value of this function. On Windows std::filesystem's own time has whole seconds
// there, so a file written in the same second as another would seem as old. Platform file.
std::optional<std::int64_t> modification_time(const std::filesystem::path& path);

}  // namespace gainscout
