#include <fcntl.h>
#include <unistd.h>

#include "system/file_access.hpp"

namespace gainscout {

bool names_take_quotes() noexcept { return true; }

void set_hidden(const std::filesystem::path&, bool) noexcept {}

std::optional<std::string> refused_name(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return "a name holds no / or NUL";
  }
  return std::nullopt;
}

std::optional<SystemError> read_error(const std::filesystem::path& path) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return SystemError::last();
  ::close(file);
  return std::nullopt;
}

Expected<OwnedFile, SystemError> open_for_writing(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  if (file == nullptr) return SystemError::last();
  return OwnedFile(file);
}

std::optional<SystemError> write_whole(std::FILE* file, std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
    return SystemError::last();
  }
  return std::nullopt;
}

}  // namespace gainscout
