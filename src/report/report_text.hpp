#pragma once

#include <string>

#include "expected.hpp"
#include "measure/ffmpeg_output.hpp"

#include "text/quoted_text.hpp"

namespace gainscout {

// ffmpeg's output holds no report: fewer than 12 lines lead up to its last line that is exactly
// "}" (or to its end, when no line is).
struct MissingReport {
  // The whole message for the fatal report: it quotes ffmpeg's last line that is not blank,
  // which as a rule says why ffmpeg stopped.
  std::string message;
};

// Cuts the loudnorm report out of ffmpeg's diagnostic output: the 12 lines that end with the
// last line that is exactly "}" (the last 12 lines when there is none), joined with line feeds.
// `quote` quotes ffmpeg's line in the message. Allocates the result.
[[nodiscard]] Expected<std::string, MissingReport> cut_report_text(const DiagnosticTail& tail,
                                                                   Quoting quote = quoted);

}  // namespace gainscout
