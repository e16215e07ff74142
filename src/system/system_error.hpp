#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace gainscout {

enum class ErrorCategory { NotFound, PermissionDenied, AlreadyExists, BrokenPipe, TimedOut, Other };

// An error code reported by the operating system (errno on POSIX, GetLastError on Windows).
// The category and the message text come from the platform file; the two text forms are the
// same everywhere.
class SystemError {
 public:
  explicit SystemError(std::int32_t code) noexcept : code_(code) {}

  // The error of the failed system call that has just returned.
  static SystemError last() noexcept;

  std::int32_t code() const noexcept { return code_; }
  ErrorCategory category() const noexcept;

  // The system's own text for the code, trailing white space removed; a fixed text when the
  // system has none.
  std::string message() const;

  // Used as the description in a fatal report:
  // SystemError { code: 2, kind: NotFound, message: "No such file or directory" }
  std::string structured() const;

  // Used where the error runs on as prose: No such file or directory (os error 2)
  std::string plain() const;

 private:
  std::int32_t code_;
};

// The plain form of an error code of the C++ library, by its category: a generic one (an errno
// value, as std::filesystem gives them on Windows too) as the C library describes it, a system
// one by the system's message. "Permission denied (os error 13)" alike on both systems.
std::string plain_text(const std::error_code& error);

// "NotFound", "BrokenPipe", ...: the name of the category in the structured form.
std::string_view category_name(ErrorCategory category) noexcept;

// "entity not found", "broken pipe", ..., "other os error": the short text of the category.
std::string_view category_text(ErrorCategory category) noexcept;

}  // namespace gainscout
