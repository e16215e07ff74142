/*
 * Builds the texts for system errors from the code, category and message; the error_code overload
 * ends in the same plain form.
 */
#include "system/system_error.hpp"

#include "text/quoted_text.hpp"

namespace gainscout {

std::string_view category_name(ErrorCategory category) noexcept {
  switch (category) {
    case ErrorCategory::NotFound: return "NotFound";
    case ErrorCategory::PermissionDenied: return "PermissionDenied";
    case ErrorCategory::AlreadyExists: return "AlreadyExists";
    case ErrorCategory::BrokenPipe: return "BrokenPipe";
    case ErrorCategory::TimedOut: return "TimedOut";
    // Leaves the switch, so that a value outside the enumerators also gets the text below; without
    // a default label, compilers can warn about an unhandled category.
    case ErrorCategory::Other: break;
  }
  return "Other";
}

std::string_view category_text(ErrorCategory category) noexcept {
  switch (category) {
    case ErrorCategory::NotFound: return "entity not found";
    case ErrorCategory::PermissionDenied: return "permission denied";
    case ErrorCategory::AlreadyExists: return "entity already exists";
    case ErrorCategory::BrokenPipe: return "broken pipe";
    case ErrorCategory::TimedOut: return "timed out";
    case ErrorCategory::Other: break;
  }
  return "other os error";
}

std::string SystemError::structured() const {
  std::string text = "SystemError { code: ";
  text += std::to_string(code_);
  text += ", kind: ";
  text += category_name(category());
  text += ", message: ";
  // Quoting escapes quotes and line ends in the message, which keeps the form on one line.
  text += quoted(message());
  text += " }";
  return text;
}

std::string SystemError::plain() const {
  return message() + " (os error " + std::to_string(code_) + ")";
}

std::string plain_text(const std::error_code& error) {
  // The value is an errno number here. On Windows, 13 means permission denied as errno but invalid
  // data as a system code, so SystemError would find the wrong message.
  if (error.category() == std::generic_category()) {
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
  }
  return SystemError(static_cast<std::int32_t>(error.value())).plain();
}

}  // namespace gainscout
