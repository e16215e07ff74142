#include "values/target_value.hpp"

namespace gainscout {

std::string_view TargetParseError::message() const noexcept {
  return kind == TargetParseErrorKind::Empty ? "cannot parse float from empty string"
                                             : "invalid float literal";
}

std::string TargetParseError::description() const {
  return kind == TargetParseErrorKind::Empty ? "TargetParseError { kind: Empty }"
                                             : "TargetParseError { kind: Invalid }";
}

// Placeholder until the conversions land: accepts nothing.
Expected<float, TargetParseError> parse_target(std::string_view text) noexcept {
  return TargetParseError{text.empty() ? TargetParseErrorKind::Empty
                                       : TargetParseErrorKind::Invalid};
}

void format_target(float value, std::string& out) { out += std::to_string(value); }

void format_binary64(double value, std::string& out) { out += std::to_string(value); }

}  // namespace gainscout
