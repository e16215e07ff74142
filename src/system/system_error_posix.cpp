#include <cerrno>
#include <cstring>
#include <type_traits>

#include "system/system_error.hpp"

namespace gainscout {

SystemError SystemError::last() noexcept { return SystemError(errno); }

ErrorCategory SystemError::category() const noexcept {
  switch (code_) {
    case ENOENT: return ErrorCategory::NotFound;
    case EACCES:
    case EPERM: return ErrorCategory::PermissionDenied;
    case EEXIST: return ErrorCategory::AlreadyExists;
    case EPIPE: return ErrorCategory::BrokenPipe;
    case ETIMEDOUT: return ErrorCategory::TimedOut;
    default: return ErrorCategory::Other;
  }
}

std::string SystemError::message() const {
  // The GNU strerror_r returns a pointer that may or may not be the buffer; the XSI one returns
  // a status. Both leave a usable text in one of the two places.
  char buffer[256] = {};
  auto result = strerror_r(code_, buffer, sizeof buffer);
  const char* text = nullptr;
  if constexpr (std::is_same_v<decltype(result), char*>) {
    text = result;
  } else {
    text = result == 0 ? buffer : nullptr;
  }
  if (text == nullptr || *text == '\0') return "Unknown error";
  std::string message(text);
  while (!message.empty() && std::strchr(" \t\r\n", message.back()) != nullptr) message.pop_back();
  return message;
}

}  // namespace gainscout
