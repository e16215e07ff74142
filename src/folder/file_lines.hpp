#pragma once

#include <string>
#include <string_view>

#include "folder/file_result.hpp"
#include "folder/folder_report.hpp"
#include "folder/folder_settings.hpp"
#include "folder/media_scan.hpp"

namespace gainscout {

// The two renderings of what became of a file: the lines for people, and its entry in the
// JSON Lines report. Pure.

// "done", "copied", "off-target", "skipped", "ignored", "failed", "interrupted".
std::string_view result_name(Result result);

// A file's lines for people: the warnings and a failure for standard error, the result line
// for standard output (or none for an interrupted file, or a skip that is not said).
struct FileLines {
  std::string errors;
  std::string output;
};
FileLines file_lines(const FileResult& result, const MediaFile& file,
                     const FolderSettings& settings);

// The file's report entry; "checked" is the result of a file that --check-only judged.
ReportEntry report_entry(const FileResult& result, const MediaFile& file,
                         const FolderSettings& settings);

// "redo: SRC: TGT was made with RECORDED, not SETTINGS" of an output written again because the
// settings it records are others.
std::string redo_line(const MediaFile& file, const std::string& recorded,
                      const FolderSettings& settings);

// A measured figure in tenths, as ebur128 shows it: "-16.0". Not a number shows as loudnorm
// writes it.
std::string one_decimal(double value);

// How an album is named in the lines: its folder, or by its tags its title and artist
// ("\"Blue Train\" by \"John Coltrane\"").
std::string album_text(const std::string& folder, const AlbumTags& tags);

// A gain in hundredths, with its sign: "+6.40", "-2.45".
std::string gain_text(double gain_db);

}  // namespace gainscout
