#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "folder/media_scan.hpp"
#include "system/system_error.hpp"

namespace gainscout {

// What tells whether a file changed: its size and the time its contents last changed. None
// when the file cannot be asked (it is gone).
struct FileState {
  std::uintmax_t size = 0;
  std::int64_t time = 0;
  bool operator==(const FileState&) const = default;
};
std::optional<FileState> file_state(const std::filesystem::path& path);

// What the log says of one output: the file as it was written, its input as it was then, and
// the settings that made it.
struct LoggedOutput {
  FileState output;
  FileState input;
  std::string settings;
};

// One line of the log, and its reading: none for a line that is not whole (a run killed
// while writing it) or that is not a line of the log. Pure.
std::string log_line(std::string_view name, const LoggedOutput& output);
std::optional<std::pair<std::string, LoggedOutput>> read_log_line(std::string_view line);

// The hidden log in an output folder of every output written there, one line appended for
// each, as ninja keeps its .ninja_log: a file that it does not know is not this program's, and
// is never replaced unless asked.
class OutputLog {
 public:
  static constexpr std::string_view file_name = ".gainscout-folder.log";

  // The log of `folder`, read once. A log that is not there reads as empty; one that cannot be
  // read does too, and says why in unreadable().
  static OutputLog read(const std::filesystem::path& folder);

  // The log read from a text, as if it were the file's. For tests.
  static OutputLog of_text(const std::filesystem::path& folder, std::string_view text);

  // Whether there was a log to read (a folder that had one may have lost it).
  bool exists() const { return exists_; }
  const std::optional<std::string>& unreadable() const { return unreadable_; }
  const std::filesystem::path& path() const { return path_; }

  // What the log knows of the output at `name` (its path under the folder, "/" between
  // names): its last line.
  const LoggedOutput* find(const std::string& name) const;

  // Adds the line of an output just written, in one write at the log's end, so that two runs
  // at once each add whole lines. Before the first line of a run, a new log is begun with its
  // heading, one that could not be read is begun anew, and a torn last line is ended, so that
  // the next line is a line of its own. Thread-safe.
  std::optional<SystemError> add(std::string_view name, const LoggedOutput& output);

 private:
  std::filesystem::path path_;
  std::map<std::string, LoggedOutput> outputs_;
  bool exists_ = false;
  bool ended_ = true;  // whether it ends with a whole line
  std::optional<std::string> unreadable_;
  // How making the log ready for the first line went, once made.
  struct Beginning {
    std::mutex lock;
    std::optional<std::optional<SystemError>> done;
  };
  std::unique_ptr<Beginning> beginning_ = std::make_unique<Beginning>();

  std::optional<SystemError> begin_writing();
};

OutputBefore output_before(const std::optional<FileState>& output,
                           const std::optional<FileState>& input, const LoggedOutput* logged,
                           bool log_exists, bool takes_tag, std::string_view settings);

// The failure of a file whose output is not this program's to replace.
std::string not_replaced(const MediaFile& file, OutputBefore before);

// Sorts the files of a scan by what is at their outputs: those up to date to the skipped, and
// the others marked with what is there (all of them to write again with `force`, but where
// `input_inside_output` the files that are not this program's, which `force` does not replace).
void judge_outputs(MediaScan& scan, const OutputLog& log, std::string_view settings, bool force,
                   bool input_inside_output = false);

}  // namespace gainscout
