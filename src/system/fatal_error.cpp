/*
 * Builds the failure's one-line message and later renders it as the report. The generic form goes
 * through the context form, and both end in the private constructor. Rendering only reads the
 * stored parts.
 */
#include "system/fatal_error.hpp"

namespace gainscout {

FatalError FatalError::context(std::string_view operation, std::string_view description,
                               SourceLocation location) {
  std::string message(operation);
  message += ": ";
  message += description;
  return FatalError(std::move(message), location);
}

FatalError FatalError::generic(std::string_view description, SourceLocation location) {
  // The location is handed on explicitly; the default argument would name this line instead of the
  // caller's.
  return context("a required operation failed", description, location);
}

FatalError FatalError::plain(std::string message, SourceLocation location) {
  return FatalError(std::move(message), location);
}

std::string render_fatal_report(const FatalError& error) {
  const SourceLocation& where = error.location();
  std::string report = "gainscout: fatal error in thread 'main': ";
  report += error.message();
  report += ", at ";
  report += where.file_name();
  report += ':';
  report += std::to_string(where.line());
  report += ':';
  report += std::to_string(where.column());
  report += '\n';
  // Details carry their own line ends; when empty, the hint directly follows the first line.
  report += error.details();
  report += stack_trace_hint();
  report += '\n';
  return report;
}

}  // namespace gainscout
