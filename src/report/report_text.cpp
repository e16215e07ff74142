#include "report/report_text.hpp"

#include <cstddef>
#include <vector>

#include "text/quoted_text.hpp"

namespace gainscout {
namespace {

constexpr std::size_t report_lines = 12;

// Line feeds end lines; one carriage return before a line feed belongs to the line end (ffmpeg
// on Windows writes CRLF), and a text that ends with a line feed has no empty line after it.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// When ffmpeg cannot open or decode the input it prints why on its last line and stops short of
// the report, so that line is what the user needs to see.
MissingReport no_report(const std::vector<std::string_view>& lines) {
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!is_blank(*line)) {
      return {"ffmpeg printed no loudness report; its last line was " + quoted(*line)};
    }
  }
  return {lines.empty() ? "ffmpeg printed no loudness report; it printed nothing at all"
                        : "ffmpeg printed no loudness report; it printed only blank lines"};
}

}  // namespace

Expected<std::string, MissingReport> cut_report_text(std::string_view diagnostic) {
  const std::vector<std::string_view> lines = split_lines(diagnostic);
  // The report closes with a line that is exactly "}". Since ffmpeg 7.0 the muxer summary and
  // the final progress line follow it, so the report is anchored at that line rather than at
  // the end of the text; without such a line the last lines are read and fail there.
  std::size_t end = lines.size();
  for (std::size_t line = lines.size(); line > 0; --line) {
    if (lines[line - 1] == "}") {
      end = line;
      break;
    }
  }
  if (end < report_lines) return no_report(lines);

  std::string report;
  std::size_t size = report_lines - 1;
  for (std::size_t line = end - report_lines; line < end; ++line) size += lines[line].size();
  report.reserve(size);
  for (std::size_t line = end - report_lines; line < end; ++line) {
    if (line != end - report_lines) report += '\n';
    report += lines[line];
  }
  return report;
}

}  // namespace gainscout
