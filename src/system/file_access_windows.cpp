#include <windows.h>

#include "system/file_access.hpp"

namespace gainscout {

bool names_take_quotes() noexcept { return false; }

std::optional<std::string> refused_name(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      return std::string("Windows takes no ") +
             (static_cast<unsigned char>(c) < 0x20 ? std::string("control character")
                                                   : std::string(1, c)) +
             " in a name";
    }
  }
  if (name.ends_with('.') || name.ends_with(' ')) {
    return std::string("Windows drops the ") + (name.ends_with('.') ? "dot" : "space") +
           " at the end of a name";
  }
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  const bool numbered = base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
                        base[3] >= '1' && base[3] <= '9';
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || numbered) {
    return base + " is a device's name on Windows, whatever follows it";
  }
  return std::nullopt;
}

void set_hidden(const std::filesystem::path& path, bool hidden) noexcept {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const DWORD changed =
      hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN};
  if (changed != attributes) SetFileAttributesW(path.c_str(), changed);
}

std::optional<SystemError> read_error(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError::last();
  CloseHandle(file);
  return std::nullopt;
}

Expected<OwnedFile, SystemError> open_for_writing(const std::filesystem::path& path) {
  std::FILE* file = _wfopen(path.c_str(), L"wbN");
  if (file == nullptr) return SystemError(static_cast<std::int32_t>(_doserrno));
  return OwnedFile(file);
}

std::optional<SystemError> write_whole(std::FILE* file, std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
    // The C library keeps the system's own code of the failed call beside errno.
    return SystemError(static_cast<std::int32_t>(_doserrno));
  }
  return std::nullopt;
}

}  // namespace gainscout
