#include "folder/run_checks.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "system/file_access.hpp"
#include "system/file_identity.hpp"
#include "system/file_lock.hpp"
#include "system/standard_streams.hpp"
#include "system/system_error.hpp"
#include "text/quoted_text.hpp"

namespace gainscout {
namespace fs = std::filesystem;
namespace {

// Whether an output given for one input file names a folder to write it into: one that exists,
// or a name that ends with a separator.
bool names_a_folder(const std::string& output) {
  std::error_code error;
  return output.ends_with('/') || output.ends_with('\\') ||
         fs::is_directory(path_of(output), error);
}

// The note for a name given on Windows that holds a double quote: CMD read "in\" as in" and
// ran the words on. None elsewhere.
std::string names_quote_note(const FolderRequest& request) {
  return quote_note({request.input, request.output});
}

}  // namespace

Expected<bool, StartProblem> settle_paths(FolderRequest& request) {
  request.input = as_given_path(text_of(drive_resolved(path_of(request.input)).make_preferred()));
  std::error_code error;
  const fs::file_status input_status = fs::status(file_path(request.input), error);
  const bool input_is_folder = fs::is_directory(input_status);
  if (input_status.type() == fs::file_type::not_found) {
    return StartProblem{"the input " + shown_name(request.input) + " does not exist",
                        names_quote_note(request)};
  }
  if (error) {
    return StartProblem{"the input " + shown_name(request.input) +
                        " cannot be read: " + plain_text(error)};
  }
  if (!input_is_folder && !fs::is_regular_file(input_status)) {
    return StartProblem{
        "the input " + shown_name(request.input) + " is neither a folder nor a file",
        names_quote_note(request)};
  }
  // One file into a folder: under its own name there.
  if (!request.check_only && !input_is_folder && names_a_folder(request.output)) {
    request.output = text_of(path_of(as_given_path(std::move(request.output))) /
                             path_of(request.input).filename());
  }
  if (!request.check_only) {
    request.output =
        as_given_path(text_of(drive_resolved(path_of(request.output)).make_preferred()));
  }
  return input_is_folder;
}

std::optional<std::string> output_is_input(const FolderSettings& settings, bool input_is_folder) {
  // The same file or folder by its name, or under another (a drive letter of its own, a share,
  // a bind mount): by the identity that the system gives it.
  const auto identity = file_identity(file_path(settings.input));
  if (resolved_path(path_of(settings.input)) != resolved_path(path_of(settings.output)) &&
      (!identity || file_identity(file_path(settings.output)) != identity)) {
    return std::nullopt;
  }
  return input_is_folder
             ? std::string(
                   "the output folder is the input folder: the outputs would replace the inputs")
             : std::string("the output is the input: the output would replace it");
}

std::optional<std::string> prepare_output_folder(const FolderSettings& settings,
                                                 bool input_is_folder) {
  fs::path folder = path_of(settings.output);
  if (!input_is_folder) {
    folder = folder.parent_path();
    if (folder.empty()) folder = ".";
  }
  const std::string output = text_of(folder);
  std::error_code error;
  const fs::path output_path = file_path(output);
  const std::string cannot = "cannot make the output folder " + shown_name(output) + ": ";
  if (fs::exists(output_path, error) && !fs::is_directory(output_path, error)) {
    return cannot + "a file is in the way";
  }
  if (const auto failure = make_folders(output_path)) return cannot + failure->plain();
  // Another run's trial holds the same name: the folder can be written.
  auto trial = FileLock::take(output_path / path_of(".gainscout-folder.lock"));
  if (!trial && !trial.error().held) {
    return "cannot write into the output folder " + shown_name(output) + ": " +
           trial.error().error.plain();
  }
  return std::nullopt;
}

void redo_whole_albums(MediaScan& scan) {
  std::vector<std::string> changed;
  for (const MediaFile& file : scan.files) {
    // Those to be written: not one that its tag may find up to date, nor one not replaced.
    if (file.before == OutputBefore::Nothing || file.before == OutputBefore::OtherSettings ||
        file.before == OutputBefore::InputChanged) {
      if (!file.album.empty()) changed.push_back(file.album);
    }
  }
  const auto in_changed = [&](const MediaFile& file) {
    return !file.album.empty() &&
           std::find(changed.begin(), changed.end(), file.album) != changed.end();
  };
  for (MediaFile& file : scan.files) {
    if (in_changed(file)) file.redo = true;
  }
  for (auto at = scan.skipped_files.begin(); at != scan.skipped_files.end();) {
    if (!in_changed(*at)) {
      ++at;
      continue;
    }
    MediaFile file = std::move(*at);
    at = scan.skipped_files.erase(at);
    --scan.skipped;
    std::error_code error;
    file.size = fs::file_size(file_path(file.source), error);
    file.redo = true;
    scan.files.push_back(std::move(file));
  }
  std::sort(scan.files.begin(), scan.files.end(),
            [](const MediaFile& a, const MediaFile& b) { return a.source < b.source; });
}

Expected<ReportTarget, std::string> open_report(const std::optional<std::string>& report,
                                                const FolderSettings& settings) {
  ReportTarget target;
  if (!report) return target;
  if (*report == "-") {
    target.sink = [](std::string_view text) { return standard_output().write(text); };
    target.name = "on standard output";
    target.on_output = true;
    return target;
  }
  const fs::path path = file_path(*report);
  // Nothing under INPUT is written, the report no more than an output.
  if (auto reached =
          input_reached(path, path_of(settings.input),
                        settings.check_only ? path_of(settings.input) : path_of(settings.output))) {
    return "the report " + shown_name(*report) + " would be written at " +
           shown_name(text_of(*reached)) + ", inside the input folder: give it a place outside";
  }
  // Its folder is made as the output folders are.
  if (path.has_parent_path()) make_folders(path.parent_path());
  auto opened = open_for_writing(path);
  if (!opened) {
    return "cannot write the report " + shown_name(*report) + ": " + opened.error().plain();
  }
  target.file = std::move(opened.value());
  target.sink = [file = target.file.get()](std::string_view text) {
    return write_whole(file, text);
  };
  target.name = shown_name(*report);
  return target;
}

}  // namespace gainscout
