/*
 * Reaches files through POSIX calls, C streams and std::filesystem, and hands system failures back
 * as return values. Paths go to the system as they stand, so the functions that adapt a path
 * return it unchanged. Calls share no state but the locale that name folding makes once. A stream
 * opened here for writing passes to the caller, while the descriptors opened for probing and
 * appending are closed before return.
 */
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <cstdio>

#include "system/file_access.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {

bool names_take_quotes() noexcept { return true; }

std::filesystem::path system_path(const std::filesystem::path& path) { return path; }

std::filesystem::path plain_form(const std::filesystem::path& path) { return path; }

Expected<std::vector<std::filesystem::path>, std::error_code> folder_names(
    const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  // A failed increment ends the loop through `error`, which is tested again below, so a listing
  // cut short is reported and never returned as complete.
  for (const std::filesystem::directory_iterator end; !error && entries != end;
       entries.increment(error)) {
    names.push_back(entries->path().filename());
  }
  if (error) return error;
  return names;
}

void set_hidden(const std::filesystem::path&, bool) noexcept {}

std::optional<std::string> refused_name(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return "a name holds no / or NUL";
  }
  return std::nullopt;
}

std::string folded_name(std::string_view name) {
  // The C library's table of Unicode letters comes with a UTF-8 locale; C.UTF-8 is built in
  // since glibc 2.35. Without it, ASCII letters alone.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::string folded;
  // The decoder moves `at` past each character, so the loop has no step of its own.
  for (std::size_t at = 0; at < name.size();) {
    const char32_t c = decode_next_character(name, at).code_point;
    if (unicode != locale_t{}) {
      append_utf8(folded, static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), unicode)));
    } else {
      append_utf8(folded, c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c);
    }
  }
  return folded;
}

std::optional<SystemError> read_error(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here.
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
  // The flush brings out errors that buffering would hide until the close, such as a full disk.
  // Empty text passes, as 0 bytes written equals its size.
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
    return SystemError::last();
  }
  return std::nullopt;
}

std::filesystem::path drive_resolved(const std::filesystem::path& path) { return path; }

std::optional<SystemError> make_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return SystemError(error.value());
  return std::nullopt;
}

std::optional<SystemError> copy_over(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return SystemError(error.value());
  return std::nullopt;
}

std::optional<SystemError> rename_over(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
  // Replaces an existing file in one step, but fails across file systems.
  if (::rename(from.c_str(), to.c_str()) != 0) return SystemError::last();
  return std::nullopt;
}

std::optional<SystemError> append_to(const std::filesystem::path& path, std::string_view text) {
  const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0) return SystemError::last();
  std::optional<SystemError> failure;
  // A write may take only part: of 10 bytes, 4 written leaves 6 to send from offset 4. EINTR sets
  // no failure and moves nothing, so the same bytes are tried again.
  for (std::size_t written = 0; written < text.size() && !failure;) {
    const ssize_t count = ::write(file, text.data() + written, text.size() - written);
    if (count < 0 && errno != EINTR) failure = SystemError::last();
    if (count > 0) written += static_cast<std::size_t>(count);
  }
  // An earlier write error is kept over one from closing.
  if (::close(file) != 0 && !failure) failure = SystemError::last();
  return failure;
}

}  // namespace gainscout
