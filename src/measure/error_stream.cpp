/*
 * Hands each piece of ffmpeg's standard error to the line tail and, when an observer is set, to
 * the stats reader too. The observer is either the caller's function or one built here that moves
 * an owned meter. finish() erases that meter's line before it ends the tail.
 */
#include "measure/error_stream.hpp"

#include <utility>

#include "system/standard_streams.hpp"

namespace gainscout {
namespace {

// A meter that also erases its line when an interrupt ends the program while it is drawn.
class TerminalMeter : public ProgressMeter {
 public:
  explicit TerminalMeter(const ProgressTerminal& terminal)
      : ProgressMeter(Clock::now(), terminal.width, terminal.erase,
                      [](std::string_view text) { write_standard_error(text); }),
        interrupt_(terminal.erase) {}

 private:
  InterruptErase interrupt_;
};

}  // namespace

ErrorStream::ErrorStream(std::string input, StatsObserver observer, bool track_reports)
    : tail_(std::move(input), track_reports), observer_(std::move(observer)) {}

ErrorStream::ErrorStream(std::string input, std::unique_ptr<ProgressMeter> meter)
    : tail_(std::move(input)), meter_(std::move(meter)) {
  if (meter_ != nullptr) {
    // Captures the meter's heap address rather than `this`, so the pointer does not depend on
    // where the stream object lives.
    observer_ = [meter = meter_.get()](const Stats& stats, std::optional<double> duration) {
      meter->update(ProgressMeter::Clock::now(), stats, duration);
    };
  }
}

void ErrorStream::feed(std::string_view piece) {
  tail_.feed(piece);
  if (!observer_) return;
  // The tail has already taken this piece, so a Duration line in it counts here; one piece calls
  // the observer at most once, with the latest state.
  if (stats_.feed(piece)) observer_(stats_.latest(), tail_.duration());
}

DiagnosticTail ErrorStream::finish() {
  if (meter_ != nullptr) meter_->erase();
  return tail_.finish();
}

std::unique_ptr<ProgressMeter> terminal_progress_meter() {
  const std::optional<ProgressTerminal> terminal = progress_terminal();
  if (!terminal) return nullptr;
  return std::make_unique<TerminalMeter>(*terminal);
}

}  // namespace gainscout
