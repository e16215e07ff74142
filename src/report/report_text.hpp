#pragma once

#include <string>
#include <string_view>

#include "expected.hpp"

namespace gainscout {

// Cuts the loudnorm report out of ffmpeg's diagnostic text: the 12 lines that end with the last
// line that is exactly "}" (the last 12 lines when there is none), joined with line feeds.
// A carriage return before a line feed is part of the line end. With fewer than 12 lines up to
// there ffmpeg stopped before loudnorm reported, and the result is the MissingReport.
struct MissingReport {
  // The whole message for the fatal report: it quotes ffmpeg's last line, which as a rule says
  // why ffmpeg stopped.
  std::string message;
};
[[nodiscard]] Expected<std::string, MissingReport> cut_report_text(std::string_view diagnostic);

}  // namespace gainscout
