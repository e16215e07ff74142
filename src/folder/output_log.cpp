/*
 * Keeps a log in the output folder of what was written there, and judges from it which outputs
 * must be made again. Each record holds the size and time of an output and of its input, the
 * settings, the name and a check over the line. OutputLog::read loads the records into a map by
 * name, and judge_outputs compares them with the files on disk to keep, redo or skip each file of
 * a scan. New records are appended, so a later line for a name replaces an earlier one when the
 * log is read. The first add prepares the file through begin_writing, once, under a lock.
 */
#include "folder/output_log.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "folder/output_encoding.hpp"
#include "system/file_access.hpp"
#include "system/file_time.hpp"
#include "text/quoted_text.hpp"

namespace gainscout {
namespace fs = std::filesystem;
namespace {

// Compared whole, number and line end included: a log that begins otherwise counts as unreadable.
constexpr std::string_view heading = "# gainscout-folder log 1\n";

// FNV-1a over the line: a line cut short, or two run together, does not hold its own.
std::string check_of(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    // The cast keeps a byte above 127 from being sign-extended, which would change the upper bits
    // of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char digits[17];
  // Filled from the right over all 16 places, so small values keep their leading zeros and the
  // check has a fixed length.
  for (int at = 15; at >= 0; --at) {
    digits[at] = "0123456789abcdef"[hash & 0xF];
    hash >>= 4;
  }
  return std::string(digits, 16);
}

// A name may hold any character but NUL: the tab that ends a field, the line's end and the
// backslash that escapes them are escaped.
std::string escaped(std::string_view name) {
  // The backslash has to be escaped too: a name with a backslash followed by the letter t would
  // otherwise be read back with a tab.
  std::string text;
  for (const char c : name) {
    switch (c) {
      case '\\': text += "\\\\"; break;
      case '\t': text += "\\t"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      default: text += c;
    }
  }
  return text;
}

// The reverse of escaped. A backslash at the end, or before a letter that escaped does not write,
// makes the whole name invalid.
std::optional<std::string> unescaped(std::string_view text) {
  std::string name;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') {
      name += text[at];
      continue;
    }
    if (++at == text.size()) return std::nullopt;
    switch (text[at]) {
      case '\\': name += '\\'; break;
      case 't': name += '\t'; break;
      case 'n': name += '\n'; break;
      case 'r': name += '\r'; break;
      default: return std::nullopt;
    }
  }
  return name;
}

template <typename Number>
std::optional<Number> number_of(std::string_view text) {
  Number value{};
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole field: "12x", an empty field and a value too large for the type
  // all give none.
  if (failure != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// Empty fields are kept, so n tabs give n + 1 fields. The views point into `line` and must not
// outlive it.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

std::optional<FileState> file_state(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  const auto time = modification_time(path);
  // Size and time are useful only together, so a failure of either gives no state.
  if (error || !time) return std::nullopt;
  return FileState{size, *time};
}

// SIZE TIME INPUT_SIZE INPUT_TIME SETTINGS NAME CHECK, a tab between each.
std::string log_line(std::string_view name, const LoggedOutput& output) {
  // The settings go in unescaped, so they must hold neither a tab nor a line end; a tab would give
  // read_log_line seven fields, and it would refuse the line.
  std::string line = std::to_string(output.output.size) + '\t' +
                     std::to_string(output.output.time) + '\t' + std::to_string(output.input.size) +
                     '\t' + std::to_string(output.input.time) + '\t' + output.settings + '\t' +
                     escaped(name);
  // The check covers the six fields and the tabs between them, but not the tab before itself.
  return line + '\t' + check_of(line) + '\n';
}

std::optional<std::pair<std::string, LoggedOutput>> read_log_line(std::string_view line) {
  // The check is the last field, and escaped names hold no tab, so the last tab is where it
  // begins.
  const std::size_t last = line.rfind('\t');
  if (last == std::string_view::npos || line.substr(last + 1) != check_of(line.substr(0, last))) {
    return std::nullopt;
  }
  const std::vector<std::string_view> fields = fields_of(line.substr(0, last));
  if (fields.size() != 6) return std::nullopt;
  const auto size = number_of<std::uintmax_t>(fields[0]);
  const auto time = number_of<std::int64_t>(fields[1]);
  const auto input_size = number_of<std::uintmax_t>(fields[2]);
  const auto input_time = number_of<std::int64_t>(fields[3]);
  auto name = unescaped(fields[5]);
  // An empty name could belong to no output, so it is refused along with numbers that do not
  // parse.
  if (!size || !time || !input_size || !input_time || !name || name->empty()) return std::nullopt;
  return std::pair{std::move(*name),
                   LoggedOutput{FileState{*size, *time}, FileState{*input_size, *input_time},
                                std::string(fields[4])}};
}

OutputLog OutputLog::of_text(const fs::path& folder, std::string_view text) {
  OutputLog log;
  log.path_ = folder / path_of(std::string(file_name));
  log.exists_ = true;
  if (text.empty()) return log;
  if (!text.starts_with(heading)) {
    log.unreadable_ = "it is not a log of this gainscout-folder";
    return log;
  }
  // Remembered for begin_writing, which must end a cut line before it appends another.
  log.ended_ = text.ends_with('\n');
  text.remove_prefix(heading.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A last line without its end is one that a run was writing when it was killed.
    if (end == std::string_view::npos) break;
    auto read = read_log_line(text.substr(0, end));
    text.remove_prefix(end + 1);
    // A line that fails its check is passed over without spoiling the rest; its output then counts
    // by an earlier record, or as not logged.
    if (read) log.outputs_.insert_or_assign(std::move(read->first), std::move(read->second));
  }
  return log;
}

OutputLog OutputLog::read(const fs::path& folder) {
  const fs::path path = folder / path_of(std::string(file_name));
  std::error_code error;
  const fs::file_status status = fs::status(system_path(path), error);
  if (!fs::exists(status)) {
    OutputLog log;
    log.path_ = path;
    // No folder yet (a dry run's), or a file in its way, which the run fails on: no log.
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory) {
      // Marked as existing although it could not be looked at, so that output_before does not take
      // it for a folder without a log and turn to the tag.
      log.exists_ = true;
      log.unreadable_ = plain_text(error);
    }
    return log;
  }
  std::ifstream file(system_path(path), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // An empty file sets the failure on `text`, not on `file`, so it does not count as a read error.
  if (!file || file.bad()) {
    OutputLog log;
    log.path_ = path;
    log.exists_ = true;
    const auto reason = read_error(system_path(path));
    log.unreadable_ = reason ? reason->plain() : std::string("it cannot be read");
    return log;
  }
  return of_text(folder, text.str());
}

// Answers from what was read at the start: add writes to the file but not to this map. The pointer
// belongs to the log.
const LoggedOutput* OutputLog::find(const std::string& name) const {
  const auto found = outputs_.find(name);
  return found == outputs_.end() ? nullptr : &found->second;
}

std::optional<SystemError> OutputLog::begin_writing() {
  const fs::path path = system_path(path_);
  // The new log is written beside the old one and renamed over it, so a failure while writing
  // leaves the old file in place.
  if (unreadable_ && fs::exists(path)) {
    // Nothing in it could be read: a log begun anew loses nothing.
    const fs::path fresh = path_.parent_path() / path_of(std::string(file_name) + ".new");
    auto written = open_for_writing(system_path(fresh));
    if (!written) return written.error();
    if (auto error = write_whole(written.value().get(), heading)) return error;
    // Closes the file before the rename, which Windows may refuse for an open one.
    written.value().reset();
    if (auto error = rename_over(system_path(fresh), path)) return error;
  } else if (!exists_ || !ended_) {
    // A missing log gets its heading. One that ends in a cut line gets a line end, so that the
    // next record starts on a line of its own and the cut one fails alone.
    if (auto error = append_to(path, exists_ ? std::string_view("\n") : heading)) return error;
  }
  set_hidden(path, true);
  exists_ = true;
  ended_ = true;
  return std::nullopt;
}

std::optional<SystemError> OutputLog::add(std::string_view name, const LoggedOutput& output) {
  {
    const std::lock_guard guard(beginning_->lock);
    // The outcome is kept, success or error: a log that could not be begun is not tried again, and
    // later calls return the same error.
    if (!beginning_->done) beginning_->done = begin_writing();
    if (*beginning_->done) return *beginning_->done;
  }
  return append_to(system_path(path_), log_line(name, output));
}

// The order of the tests decides the answer: a changed output is reported before a changed input,
// and different settings only when both files are as logged.
OutputBefore output_before(const std::optional<FileState>& output,
                           const std::optional<FileState>& input, const LoggedOutput* logged,
                           bool log_exists, bool takes_tag, std::string_view settings) {
  if (!output) return OutputBefore::Nothing;
  if (logged == nullptr) {
    // The tag is consulted only where there is no log at all; with a log, an output missing from
    // it counts as not ours.
    return !log_exists && takes_tag ? OutputBefore::ByTag : OutputBefore::NotOurs;
  }
  if (logged->output != *output) return OutputBefore::ChangedSince;
  // An input whose state cannot be read counts as changed.
  if (!input || logged->input != *input) return OutputBefore::InputChanged;
  return logged->settings == settings ? OutputBefore::UpToDate : OutputBefore::OtherSettings;
}

std::string not_replaced(const MediaFile& file, OutputBefore before) {
  // Meant for ChangedSince and NotOurs: any other value would get the second wording.
  return "its output " + shown_name(file.target) +
         (before == OutputBefore::ChangedSince ? " has changed since gainscout-folder wrote it"
                                               : " is a file that gainscout-folder did not write") +
         (file.output_holds_input
              ? ", so it is not replaced: INPUT lies inside OUTPUT, where such a file is likely "
                "an original and is never replaced, even with --force; give another OUTPUT"
              : ", so it is not replaced: move it away, or give --force to replace it");
}

void judge_outputs(MediaScan& scan, const OutputLog& log, std::string_view settings, bool force,
                   bool input_inside_output) {
  std::vector<MediaFile> files;
  for (MediaFile& file : scan.files) {
    file.output_holds_input = input_inside_output;
    // Here --force takes the file without looking at the disk or the log, so `before` is not set.
    if (force && !input_inside_output) {
      file.redo = true;
      files.push_back(std::move(file));
      continue;
    }
    // Only a file is replaced: a folder at the output's place fails when it is written.
    std::error_code error;
    const fs::path target = file_path(file.target);
    const std::optional<FileState> output =
        fs::is_regular_file(target, error) ? file_state(target) : std::nullopt;
    const LoggedOutput* logged = log.find(file.output_name);
    // The tag is the output's container's, which the output's own extension names.
    const std::string extension = text_of(target.extension());
    // extension() includes the dot, which the table's names lack. The empty case is kept apart
    // because substr(1) on an empty string throws.
    const ContainerKind* kind = container_kind(extension.empty() ? extension : extension.substr(1));
    // The input is asked only where an output is there to compare it with.
    const std::optional<FileState> input =
        output ? file_state(file_path(file.source)) : std::nullopt;
    const OutputBefore before = output_before(output, input, logged, log.exists(),
                                              kind != nullptr && kind->takes_any_tag, settings);
    // Forced where INPUT lies inside OUTPUT: what is this program's is written again, and
    // what is not stays as it is.
    if (force && before != OutputBefore::NotOurs && before != OutputBefore::ChangedSince &&
        before != OutputBefore::ByTag) {
      file.redo = true;
      files.push_back(std::move(file));
      continue;
    }
    switch (before) {
      case OutputBefore::Nothing: break;
      case OutputBefore::UpToDate:
        file.size = 0;
        ++scan.skipped;
        scan.skipped_files.push_back(std::move(file));
        // Goes on with the next file of the loop, so a skipped file is not also put in `files`.
        continue;
      case OutputBefore::OtherSettings:
        file.redo = true;
        // `logged` is not null here, since output_before gives OtherSettings only after finding a
        // record.
        file.recorded = logged->settings;
        break;
      case OutputBefore::InputChanged: file.redo = true; break;
      case OutputBefore::ByTag:
      case OutputBefore::NotOurs:
      case OutputBefore::ChangedSince: break;
    }
    file.before = before;
    files.push_back(std::move(file));
  }
  // The entries of the old list have been moved from, so the list is replaced as a whole.
  scan.files = std::move(files);
}

}  // namespace gainscout
