#include "report/report_text.hpp"

#include <cstddef>

#include "text/quoted_text.hpp"

namespace gainscout {
namespace {

// When ffmpeg cannot open or decode the input it prints why on its last line and stops short of
// the report, so that line is what the user needs to see.
MissingReport no_report(const DiagnosticTail& tail, Quoting quote) {
  switch (tail.said()) {
    case DiagnosticTail::Said::Nothing:
      return {"ffmpeg printed no loudness report; it printed nothing at all"};
    case DiagnosticTail::Said::OnlyBlankLines:
      return {"ffmpeg printed no loudness report; it printed only blank lines"};
    case DiagnosticTail::Said::Lines: break;
  }
  return {"ffmpeg printed no loudness report; its last line was " + quote(tail.last_lines.back())};
}

}  // namespace

// The report closes with a line that is exactly "}". Since ffmpeg 7.0 the muxer summary and the
// final progress line follow it, so the report is anchored at that line rather than at the end
// of the text; without such a line the last lines are read and fail there.
Expected<std::string, MissingReport> cut_report_text(const DiagnosticTail& tail, Quoting quote) {
  if (tail.report_lines.size() < DiagnosticTail::report_size) return no_report(tail, quote);
  std::string report;
  std::size_t size = tail.report_lines.size() - 1;
  for (const std::string& line : tail.report_lines) size += line.size();
  report.reserve(size);
  for (const std::string& line : tail.report_lines) {
    if (&line != &tail.report_lines.front()) report += '\n';
    report += line;
  }
  return report;
}

}  // namespace gainscout
