#pragma once

#include <optional>
#include <string>

#include "expected.hpp"
#include "folder/folder_command_line.hpp"
#include "folder/folder_console.hpp"
#include "folder/folder_settings.hpp"
#include "folder/media_scan.hpp"
#include "system/file_access.hpp"

namespace gainscout {

// What a folder run checks before it does anything, each returning what it found: whether it
// can start at all, and where its output and its report go. They read the file system and make
// folders; none runs ffmpeg.

// Why a run cannot start: the error's text, and the notes beneath it, each with its line end.
struct StartProblem {
  std::string message{};
  std::string notes{};
};

// The request's paths as the lines show them and the run uses them: with the system's own
// separator ("Z:/music" is "Z:\music" on Windows), and one input file given a folder to go into
// under its own name there. Whether the input is a folder, or why it cannot be read.
Expected<bool, StartProblem> settle_paths(FolderRequest& request);

// Why the output cannot be where it is: the input itself. None when it can.
std::optional<std::string> output_is_input(const FolderSettings& settings, bool input_is_folder);

// Makes the output folder and tries a write into it, so that a folder that cannot be written
// stops the run before anything is measured; for one input file, the folder of its output.
// What is wrong when it cannot.
std::optional<std::string> prepare_output_folder(const FolderSettings& settings,
                                                 bool input_is_folder);

// With --album, an album is done whole or not at all: where any file of an album (each file's
// album assigned) is to be written, those of its files that were done before are written again,
// since their gain is the album's and the album has changed.
void redo_whole_albums(MediaScan& scan);

// Where the report goes: standard output, a file opened before anything is done (so that a
// name that cannot be written stops the run at once; never inside the input folder), or
// nowhere.
struct ReportTarget {
  OwnedFile file{};
  Console::ReportSink sink{};
  std::string name{};  // as the error that it cannot be written names it
  bool on_output = false;
};
Expected<ReportTarget, std::string> open_report(const std::optional<std::string>& report,
                                                const FolderSettings& settings);

}  // namespace gainscout
