#include "report/loudness_reader.hpp"

#include "quoted_text.hpp"

namespace gainscout {

std::string ReportReadError::display() const {
  return "Error(" + quoted(message) + ", line: " + std::to_string(line) +
         ", column: " + std::to_string(column) + ")";
}

Expected<Loudness, ReportReadError> parse_loudness(std::string_view) {
  return ReportReadError{"not built yet", 1, 0};
}

}  // namespace gainscout
