#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "measure/line_tail.hpp"
#include "measure/progress.hpp"
#include "system/terminal.hpp"

namespace gainscout {

// What becomes of ffmpeg's standard error as the pass drains it: the line tail keeps what the
// report stage needs, and when a progress meter is given (standard error is a terminal), ffmpeg's
// stats line moves the meter on. The meter reads only the pieces the drain already has.
class ErrorStream {
 public:
  // `input` as ffmpeg was given it; `meter` none when standard error is no terminal.
  ErrorStream(std::string input, std::unique_ptr<ProgressMeter> meter);

  void feed(std::string_view piece);
  // Erases the progress line, then ends the text.
  DiagnosticTail finish();

 private:
  LineTail tail_;
  StatsReader stats_;
  std::unique_ptr<ProgressMeter> meter_;
};

// The meter for standard error when it is a terminal that takes the progress line, writing there
// and erasing the line on an interrupt too; none anywhere else.
std::unique_ptr<ProgressMeter> terminal_progress_meter();

}  // namespace gainscout
