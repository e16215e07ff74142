#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "measure/line_tail.hpp"
#include "measure/progress.hpp"
#include "system/terminal.hpp"

namespace gainscout {

// Told of each stats state of ffmpeg as it arrives, with the input's duration once the
// Duration line has passed.
using StatsObserver = std::function<void(const Stats& stats, std::optional<double> duration)>;

// What becomes of ffmpeg's standard error as the pass drains it: the line tail keeps what the
// report stage needs, and when an observer is given, ffmpeg's stats line is read for it (a
// progress meter, or a folder's progress). The stats are read only from the pieces the drain
// already has.
class ErrorStream {
 public:
  // `input` as ffmpeg was given it; `observer` none when nobody shows progress; with
  // `track_reports`, the reports of an analysis of every track are read too.
  ErrorStream(std::string input, StatsObserver observer, bool track_reports = false);
  // A stream that moves `meter` on, and erases its line when the stream ends.
  ErrorStream(std::string input, std::unique_ptr<ProgressMeter> meter);

  void feed(std::string_view piece);
  // Erases the progress line, then ends the text.
  DiagnosticTail finish();

 private:
  LineTail tail_;
  StatsReader stats_;
  std::unique_ptr<ProgressMeter> meter_;
  StatsObserver observer_;
};

// The meter for standard error when it is a terminal that takes the progress line, writing there
// and erasing the line on an interrupt too; none anywhere else.
std::unique_ptr<ProgressMeter> terminal_progress_meter();

}  // namespace gainscout
