// Any bytes as ffmpeg's standard error, through the line tail, cutting and reading: never a crash,
// and every reader error points inside the report text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"
#include "support/text_tail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto cut = gainscout::cut_report_text(gainscout::testing::tail_of_text(text));
  if (!cut) return 0;
  const std::string& report = cut.value();
  const auto loudness = gainscout::parse_loudness(report);
  if (loudness) return 0;
  const gainscout::ReportReadError& error = loudness.error();
  // The line must exist and the column must lie within it (0 is the position before its first
  // byte).
  std::uint64_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t at = 0; at < report.size() && line < error.line; ++at) {
    if (report[at] == '\n') {
      ++line;
      line_start = at + 1;
    }
  }
  if (error.line < 1 || line != error.line) std::abort();
  const std::size_t line_end = report.find('\n', line_start);
  const std::size_t length =
      (line_end == std::string::npos ? report.size() : line_end) - line_start;
  if (error.column > length + 1) std::abort();
  if (error.message.empty()) std::abort();
  return 0;
}
