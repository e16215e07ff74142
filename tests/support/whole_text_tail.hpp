#pragma once

// What the line tail keeps, worked out from the whole text the simple way: decode it all, split
// it into every one of its lines, and take the lines from there. A reference for the tests of
// the line tail, which never holds the whole text; not used by the program.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "measure/line_tail.hpp"
#include "text/diagnostic_text.hpp"

namespace gainscout::testing {

inline DiagnosticTail whole_text_tail(std::string_view bytes) {
  const std::string text = decode_diagnostic_text(std::string(bytes));
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }

  DiagnosticTail tail;
  tail.line_count = lines.size();
  std::size_t end = lines.size();
  for (std::size_t line = lines.size(); line > 0; --line) {
    if (lines[line - 1] == "}") {
      end = line;
      tail.has_closing_line = true;
      break;
    }
  }
  const std::size_t first = end - std::min<std::size_t>(end, LineTail::report_size);
  for (std::size_t line = first; line < end; ++line) tail.report_lines.push_back(lines[line]);
  tail.lines_before_report = first;
  for (std::size_t line = lines.size(); line > 0; --line) {
    if (tail.last_lines.size() == LineTail::shown_size) break;
    if (lines[line - 1].find_first_not_of(" \t\r") != std::string::npos) {
      tail.last_lines.push_back(lines[line - 1]);
    }
  }
  std::reverse(tail.last_lines.begin(), tail.last_lines.end());
  return tail;
}

// One text per tail, so that a failing comparison shows both.
inline std::string describe(const DiagnosticTail& tail) {
  std::string text = "lines " + std::to_string(tail.line_count) + ", closing line " +
                     (tail.has_closing_line ? "yes" : "no") + ", " +
                     std::to_string(tail.lines_before_report) + " before the report:\n";
  for (const std::string& line : tail.report_lines) text += "  [" + line + "]\n";
  text += "last lines:\n";
  for (const std::string& line : tail.last_lines) text += "  [" + line + "]\n";
  return text;
}

}  // namespace gainscout::testing
