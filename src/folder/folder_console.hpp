#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "folder/folder_progress.hpp"
#include "system/system_error.hpp"
#include "system/terminal.hpp"

namespace gainscout {

// The folder program's one printer: the lines of a file reach the streams whole, never between
// another file's, the report's lines go where the report goes, and on a terminal the progress
// line is taken away before them and drawn again after. Thread-safe: every call takes its lock.
class Console {
 public:
  using ReportSink = std::function<std::optional<SystemError>(std::string_view)>;

  // Where the lines go: the program's standard streams, or a test's.
  struct Streams {
    std::function<void(std::string_view)> error;
    std::function<std::optional<SystemError>(std::string_view)> output;
    std::function<std::optional<SystemError>()> flush;
  };
  static Streams standard_streams();

  // `report` receives the report's lines (none: no report); `people_on_error`: the lines for
  // people that go to standard output go to standard error instead (the report is on standard
  // output). A progress line is drawn only on a terminal, and only on the standard streams.
  Console(FolderProgress progress, ReportSink report, std::string report_name, bool people_on_error,
          Streams streams = standard_streams());

  // Writes a file's lines: standard error's first, then standard output's.
  void report(std::string_view errors, std::string_view output);

  // A line for people that belongs on standard output.
  void people(std::string_view text);

  // One line of the report, whole. After a failure the report is written no more.
  void record(std::string_view line);

  // How far a file has come, and that it is over.
  void measuring(std::size_t file, double time, std::optional<double> duration);
  void writing(std::size_t file, double time);
  void finished(std::size_t file, bool failed);

  // Whether a write to standard output or to the report failed: said once, when it happened.
  bool lost() const noexcept { return lost_output_ || lost_report_; }

  // Ends standard output, whose last text may still be held.
  void flush();

  // Takes the progress line away for good.
  void end();

 private:
  void erase();
  void draw(bool now);
  void people_locked(std::string_view text);
  void written(const std::optional<SystemError>& error, const std::string& where, bool& lost);

  std::mutex lock_;
  Streams streams_;
  FolderProgress progress_;
  std::optional<ProgressTerminal> terminal_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_{};
  bool drawn_ = false;
  ReportSink report_;
  std::string report_name_;
  bool people_on_error_;
  bool lost_output_ = false;
  bool lost_report_ = false;
};

}  // namespace gainscout
