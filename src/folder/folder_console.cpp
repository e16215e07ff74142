/*
 * Serializes what several callers print during a run, so that messages, report lines and a redrawn
 * progress line do not mix. The public output and progress methods take one lock and leave the
 * work to helpers that expect it held. Progress updates change the shared progress state and may
 * redraw the line, while a message passed to report() first erases it and then draws it again.
 * Write failures from standard output and the report meet in written().
 */
#include "folder/folder_console.hpp"

#include "measure/progress.hpp"
#include "system/standard_streams.hpp"

namespace gainscout {

Console::Streams Console::standard_streams() {
  return Streams{[](std::string_view text) { write_standard_error(text); },
                 [](std::string_view text) { return standard_output().write(text); },
                 [] { return standard_output().flush(); }};
}

Console::Console(FolderProgress progress, ReportSink report, std::string report_name,
                 bool people_on_error, Streams streams)
    : streams_(std::move(streams)),
      progress_(std::move(progress)),
      terminal_(progress_terminal()),
      start_(std::chrono::steady_clock::now()),
      report_(std::move(report)),
      report_name_(std::move(report_name)),
      people_on_error_(people_on_error) {}

void Console::report(std::string_view errors, std::string_view output) {
  const std::lock_guard guard(lock_);
  erase();
  if (!errors.empty()) streams_.error(errors);
  if (!output.empty()) people_locked(output);
  // Drawn regardless of the interval, since the line was just erased and would otherwise stay away
  // until a later update.
  draw(true);
}

void Console::people(std::string_view text) {
  const std::lock_guard guard(lock_);
  people_locked(text);
}

void Console::people_locked(std::string_view text) {
  if (people_on_error_) {
    streams_.error(text);
  } else {
    written(streams_.output(text), "standard output", lost_output_);
  }
}

void Console::record(std::string_view line) {
  if (!report_) return;
  const std::lock_guard guard(lock_);
  // After one failed write the report gets no more lines; standard output, by contrast, is still
  // tried after a failure.
  if (!lost_report_) written(report_(line), "the report " + report_name_, lost_report_);
}

void Console::measuring(std::size_t file, double time, std::optional<double> duration) {
  const std::lock_guard guard(lock_);
  progress_.measuring(file, time, duration);
  draw(false);
}

void Console::writing(std::size_t file, double time) {
  const std::lock_guard guard(lock_);
  progress_.writing(file, time);
  draw(false);
}

void Console::finished(std::size_t file, bool failed) {
  const std::lock_guard guard(lock_);
  progress_.finished(file, failed);
  draw(false);
}

void Console::flush() {
  const std::lock_guard guard(lock_);
  written(streams_.flush(), "standard output", lost_output_);
}

void Console::end() {
  const std::lock_guard guard(lock_);
  erase();
  // Without a terminal, draw() returns at once, so a late progress update cannot bring the line
  // back.
  terminal_.reset();
}

void Console::erase() {
  // drawn_ is set only by draw(), past its terminal check, so terminal_ holds a value here.
  if (drawn_) streams_.error(terminal_->erase);
  drawn_ = false;
}

void Console::draw(bool now) {
  if (!terminal_) return;
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - last_draw_ < ProgressMeter::interval) return;
  last_draw_ = time;
  const double share = progress_.share();
  const double elapsed = std::chrono::duration<double>(time - start_).count();
  std::optional<double> left;
  // Assumes a steady pace: a share of 0.25 after 30 s leaves 30 * 0.75 / 0.25 = 90 s. The
  // thresholds hold back early, erratic estimates and keep the divisor above zero.
  if (share > 0.01 && elapsed > 2) left = elapsed * (1 - share) / share;
  std::string line =
      render_folder_progress(progress_.finished_count(), progress_.files(),
                             progress_.failed_count(), share, left, terminal_->width);
  streams_.error(terminal_->erase + line);
  drawn_ = true;
}

// Says once that a write failed; a reader that went away (a broken pipe) is no failure of ours.
void Console::written(const std::optional<SystemError>& error, const std::string& where,
                      bool& lost) {
  // A broken pipe returns before the flag is set, so it neither prints a message nor stops later
  // report lines.
  if (!error || error->category() == ErrorCategory::BrokenPipe) return;
  if (!lost) {
    erase();
    streams_.error("gainscout-folder: error: cannot write " + where + ": " + error->plain() + "\n");
  }
  lost = true;
}

}  // namespace gainscout
