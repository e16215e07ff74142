#include <windows.h>

#include <algorithm>

#include "system/file_access.hpp"

namespace gainscout {

bool names_take_quotes() noexcept { return false; }

namespace {

constexpr std::wstring_view extended = L"\\\\?\\";
constexpr std::wstring_view extended_share = L"\\\\?\\UNC\\";

}  // namespace

std::filesystem::path system_path(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.starts_with(extended) || text.starts_with(L"\\\\.\\")) return path;
  // The system drops a dot or a space at the end of a name, but for names after the prefix.
  const bool trimmed = std::any_of(path.begin(), path.end(), [](const std::filesystem::path& part) {
    const std::wstring& name = part.native();
    return !name.empty() && name != L"." && name != L".." &&
           (name.back() == L'.' || name.back() == L' ');
  });
  // Made absolute by hand: GetFullPathNameW, behind std::filesystem::absolute, drops those
  // dots, and the library takes a share (\\server\share) for a path on the current drive.
  const bool share = text.size() > 2 && (text[0] == L'\\' || text[0] == L'/') &&
                     (text[1] == L'\\' || text[1] == L'/');
  std::error_code error;
  const std::filesystem::path absolute =
      share || path.is_absolute() ? path : std::filesystem::current_path(error) / path;
  // CreateDirectoryW stops 12 characters short of MAX_PATH, to leave room for an 8.3 name.
  if (error || (absolute.native().size() < MAX_PATH - 12 && !trimmed)) return path;
  // Past the prefix the system takes every character as it stands: no "..", no "/".
  if (share) {
    return std::wstring(extended_share) +
           std::filesystem::path(text.substr(2)).lexically_normal().make_preferred().native();
  }
  return std::wstring(extended) + absolute.lexically_normal().make_preferred().native();
}

std::filesystem::path plain_form(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.starts_with(extended_share)) return L"\\\\" + text.substr(extended_share.size());
  if (text.starts_with(extended)) return text.substr(extended.size());
  return path;
}

Expected<std::vector<std::filesystem::path>, std::error_code> folder_names(
    const std::filesystem::path& folder) {
  std::wstring pattern = system_path(folder).native();
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
  }
  std::vector<std::filesystem::path> names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name);
  } while (FindNextFileW(search, &found));
  const DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) {
    return std::error_code(static_cast<int>(ended), std::system_category());
  }
  return names;
}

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
  // Hidden is asked for even where it reads as set: wine shows a name with a leading dot as
  // hidden without keeping the attribute, so a copy of the file elsewhere would show.
  if (changed != attributes || hidden) SetFileAttributesW(path.c_str(), changed);
}

std::string folded_name(std::string_view name) {
  const std::filesystem::path path(std::u8string(name.begin(), name.end()));
  std::wstring folded = path.native();
  if (!folded.empty()) {
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                  static_cast<int>(folded.size()), folded.data(), static_cast<int>(folded.size()),
                  nullptr, nullptr, 0);
  }
  const std::u8string text = std::filesystem::path(folded).u8string();
  return std::string(text.begin(), text.end());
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

std::filesystem::path drive_resolved(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  const bool letter =
      text.size() >= 2 && text[1] == L':' &&
      ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
  if (!letter || (text.size() > 2 && (text[2] == L'\\' || text[2] == L'/'))) return path;
  // The system keeps each drive's current folder for the program (CMD's "=E:" variables).
  const DWORD needed = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return path;
  full.resize(written);
  return std::filesystem::path(full);
}

namespace {

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<SystemError> make_folders(const std::filesystem::path& folder) {
  if (folder.empty() || is_folder(folder)) return std::nullopt;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (auto failure = make_folders(parent)) return failure;
  }
  if (CreateDirectoryW(folder.c_str(), nullptr)) return std::nullopt;
  const SystemError failure = SystemError::last();
  if (is_folder(folder)) return std::nullopt;
  return failure;
}

std::optional<SystemError> copy_over(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
  // CopyFileW refuses to replace a hidden file, as a partial file left by a killed run is.
  SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return SystemError::last();
  return std::nullopt;
}

std::optional<SystemError> rename_over(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return SystemError::last();
  }
  return std::nullopt;
}

std::optional<SystemError> append_to(const std::filesystem::path& path, std::string_view text) {
  // With the right to append alone, every write lands at the end of the file as it is then.
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError::last();
  std::optional<SystemError> failure;
  DWORD written = 0;
  if (text.size() > MAXDWORD ||
      !WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size()) {
    failure = SystemError::last();
  }
  CloseHandle(file);
  return failure;
}

}  // namespace gainscout
