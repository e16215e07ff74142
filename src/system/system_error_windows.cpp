#include <windows.h>

#include <array>
#include <string>

#include "system/system_error.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {

SystemError SystemError::last() noexcept {
  return SystemError(static_cast<std::int32_t>(GetLastError()));
}

ErrorCategory SystemError::category() const noexcept {
  switch (code_) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ErrorCategory::NotFound;
    case ERROR_ACCESS_DENIED: return ErrorCategory::PermissionDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return ErrorCategory::AlreadyExists;
    // A write to a pipe whose reader has gone reports ERROR_NO_DATA ("The pipe is being
    // closed"), a read from one whose writer has gone ERROR_BROKEN_PIPE.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return ErrorCategory::BrokenPipe;
    case ERROR_OPERATION_ABORTED: return ErrorCategory::TimedOut;
    default: return ErrorCategory::Other;
  }
}

std::string SystemError::message() const {
  // The text in the system's default language, not the user's: the same text for every user
  // of a machine. 2048 units hold every system message.
  std::array<wchar_t, 2048> wide{};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code_), MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT),
                     wide.data(), static_cast<DWORD>(wide.size()), nullptr);
  std::u16string units(wide.begin(), wide.begin() + length);
  std::string message = utf16_to_utf8(units).value_or(std::string());
  // The system's texts end with a line end, some with a space before it.
  while (!message.empty() && (message.back() == ' ' || message.back() == '\t' ||
                              message.back() == '\r' || message.back() == '\n')) {
    message.pop_back();
  }
  if (message.empty()) return "Unknown error";
  return message;
}

}  // namespace gainscout
