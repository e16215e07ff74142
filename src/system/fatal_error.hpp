#pragma once

#include <string>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif
#include <string_view>
#include <utility>

namespace gainscout {

// Where a failure was raised. Clang 14, the fuzzing compiler, cannot build libstdc++'s
// std::source_location; its builtins give the same four facts.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN(),
                                          const char* function = __builtin_FUNCTION()) noexcept {
    return SourceLocation{file, line, column, function};
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }
  constexpr const char* function_name() const noexcept { return function_; }

  const char* file_;
  unsigned line_;
  unsigned column_;
  const char* function_;
};
#endif

// The failure that ends a run after the command line has been read. It is thrown where the
// failure happens, so that its location names that place; the run driver catches it, writes the
// fatal report and ends the process with status 101.
class FatalError {
 public:
  // "Failed to execute ffmpeg process: <description>": the failed operation names itself.
  static FatalError context(std::string_view operation, std::string_view description,
                            SourceLocation location = SourceLocation::current());

  // The generic text, ": ", then the failing component's own description.
  static FatalError generic(std::string_view description,
                            SourceLocation location = SourceLocation::current());

  // A complete message of its own.
  static FatalError plain(std::string message, SourceLocation location = SourceLocation::current());

  // Lines that the report shows beneath its first line, each with its line end: what the user
  // needs to see of the failure besides the message. The message itself stays one line.
  FatalError&& with_details(std::string details) && {
    details_ = std::move(details);
    return std::move(*this);
  }

  const std::string& message() const noexcept { return message_; }
  const std::string& details() const noexcept { return details_; }
  const SourceLocation& location() const noexcept { return location_; }

 private:
  FatalError(std::string message, SourceLocation location)
      : message_(std::move(message)), location_(location) {}

  std::string message_;
  std::string details_;
  SourceLocation location_;
};

// The fatal report: the line with the message and the location, the details, and the line that
// tells how to get a stack trace, each with its line end.
std::string render_fatal_report(const FatalError& error);

// The report's second line: how to get a stack trace of the failure, with the platform's
// debugger. Platform file (fatal_error_posix.cpp, fatal_error_windows.cpp).
std::string_view stack_trace_hint() noexcept;

}  // namespace gainscout
