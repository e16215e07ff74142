#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace gainscout {

// The failure that ends a run after the command line has been read. It is thrown; the run
// driver catches it, writes the fatal report and ends the process with status 101.
class FatalError {
 public:
  // "Failed to execute ffmpeg process: <description>": the failed operation names itself.
  static FatalError context(std::string_view operation, std::string_view description,
                            std::source_location location = std::source_location::current());

  // The generic text, ": ", then the failing component's own description.
  static FatalError generic(std::string_view description,
                            std::source_location location = std::source_location::current());

  // A complete message of its own.
  static FatalError plain(std::string message,
                          std::source_location location = std::source_location::current());

  const std::string& message() const noexcept { return message_; }
  const std::source_location& location() const noexcept { return location_; }

 private:
  FatalError(std::string message, std::source_location location)
      : message_(std::move(message)), location_(location) {}

  std::string message_;
  std::source_location location_;
};

// The two lines of the fatal report, each with its line end.
std::string render_fatal_report(const FatalError& error);

// Ends reading the command line early: help, version and rejected command lines write their
// output and end the process with this status, without a fatal report.
struct ProcessExit {
  int status;
};

}  // namespace gainscout
