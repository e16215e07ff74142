#include <windows.h>

#include <algorithm>
#include <array>

#include "system/standard_streams.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

// A handle that was closed behind the program's back is a missing stream as well.
std::optional<SystemError> failed_write() {
  const SystemError error = SystemError::last();
  if (error.code() == ERROR_INVALID_HANDLE) return std::nullopt;
  return error;
}

std::optional<SystemError> write_file(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    const auto length = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), length, &written, nullptr)) return failed_write();
    text.remove_prefix(written);
  }
  return std::nullopt;
}

// The console takes UTF-16; bytes written to it would be read in the console's code page. The
// text goes in pieces that fit a buffer on the stack, so that writing the message about
// exhausted memory needs no memory.
std::optional<SystemError> write_console(HANDLE handle, std::string_view text) {
  std::array<char16_t, console_chunk_limit> units;
  std::array<wchar_t, console_chunk_limit> wide;
  while (!text.empty()) {
    const std::size_t chunk = console_chunk_length(text);
    const std::size_t count = utf8_to_utf16(text.substr(0, chunk), units);
    text.remove_prefix(chunk);
    std::copy(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(count), wide.begin());
    std::size_t done = 0;
    while (done < count) {
      DWORD written = 0;
      if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(count - done), &written,
                         nullptr)) {
        return failed_write();
      }
      done += written;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<SystemError> write_to_system(StandardStream stream, std::string_view text) {
  // Looked up for every write: the handle may change while the program runs (SetStdHandle),
  // and a process started without one has none.
  const HANDLE handle =
      GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return write_console(handle, text);
  return write_file(handle, text);
}

}  // namespace gainscout
