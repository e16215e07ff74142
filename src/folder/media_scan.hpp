#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "expected.hpp"
#include "folder/album_tags.hpp"

namespace gainscout {

// What a run does with the file found at an output's place before it writes, by the log of
// outputs.
enum class OutputBefore {
  Nothing,        // no file there: written
  UpToDate,       // written from this input as it is, with these settings: skipped
  OtherSettings,  // written with other settings: written again, saying so
  InputChanged,   // its input changed since: written again
  ByTag,          // no log to ask: the settings tag in it tells whether it is ours
  NotOurs,        // not written by this program: not replaced
  ChangedSince,   // changed since this program wrote it: not replaced
};

// One media file to normalize: where it is read from and written to, as ffmpeg is given them
// and as the lines show them, and its size, which stands for its duration until that is known.
struct MediaFile {
  std::string source;  // UTF-8
  std::string target;
  std::string extension;  // without the dot, as the name has it
  std::uintmax_t size = 0;
  // Its output's path under the output folder, "/" between names: its name in the log of
  // outputs.
  std::string output_name{};
  // What is at its output's place (judge_outputs): what is not this program's to replace
  // fails, and where no log can tell, the settings tag in it does.
  OutputBefore before = OutputBefore::Nothing;
  // Written again whatever its output is now: --force, its input changed, other settings.
  bool redo = false;
  // INPUT lies inside OUTPUT: a file at its output's place that is not this program's is not
  // replaced even with --force (it is likely an original of the input's).
  bool output_holds_input = false;
  // The other settings that the log records for its output, said when it is written again.
  std::optional<std::string> recorded{};
  // With --album, what tells its album from others: its album's folder (album_folder), or with
  // --album-by tags its album's tags (album_tags), empty where they name no album: the file is
  // then on its own.
  std::string album{};
  AlbumTags album_tags{};
};

// The album that a file belongs to with --album: the folder it is in (its subfolders' files
// are albums of their own), but a disc's folder ("CD1", "CD 2", "Disc 1", "disk_3", in any
// case) belongs to the album of the folder that holds it. Pure.
std::string album_folder(const MediaFile& file);

// A file or folder under the input that cannot be read, and the system's reason.
struct ScanFailure {
  std::string source;  // UTF-8, as the lines show it
  std::string reason;  // "cannot be read: Permission denied (os error 13)"
};

// What a scan found: the files to do, in the order of their relative paths, what could not be
// read, and the counts of those passed over.
struct MediaScan {
  std::vector<MediaFile> files;
  std::vector<ScanFailure> failures;
  std::size_t skipped = 0;               // the output is up to date
  std::vector<MediaFile> skipped_files;  // those, for the report
  // No media extension, or no file to read: a link to nothing, a FIFO, a device.
  std::size_t ignored = 0;
  // Those of no file to read, each said: a name under the input and what it is.
  std::vector<ScanFailure> unreadable_entries;
};

// A path given on the command line as ffmpeg and the lines should see it: separators at the end
// removed (a root stays), and "./" before a relative path that begins with a dash, which ffmpeg
// would read as an option, or whose first component holds a colon, which ffmpeg would read as a
// protocol ("concat:a"). A Windows drive is no protocol.
std::string as_given_path(std::string path);

// The file system's path of a UTF-8 text, and the UTF-8 text of a path.
std::filesystem::path path_of(const std::string& text);
std::string text_of(const std::filesystem::path& path);

// The path that the system's calls are given for a whole path of the lines (a file's source
// or target, the input, the output), and the name that ffmpeg is given for it: path_of in the
// form of system_path, which only a long path on Windows changes.
std::filesystem::path file_path(const std::string& text);
std::string system_text(const std::string& text);

// Finds the work under `input`, a folder or one media file, for `output` (the output folder, or
// the output file), both as_given_path. Under a folder: every file with a media extension,
// links to files followed and to folders not, names that begin with a dot passed over, and
// `output` left out when it lies inside (what is at each output's place is for
// judge_outputs). A folder or media file under the input that cannot be read is a failure of
// its own, and the rest is scanned. Fails with the reason, in the user's words, when the input
// is neither a folder nor a file or cannot be read itself. Allocates.
Expected<MediaScan, std::string> scan_media(const std::string& input, const std::string& output);

// The absolute form of a path with its links resolved as far as they exist, and no separator at
// the end: "in/sub/.." is "in" whether or not "in/sub" exists. Reads the file system.
std::filesystem::path resolved_path(const std::filesystem::path& path);

// Whether the folder `input` is, or lies inside, the folder `output`, under any of their names.
// Reads the file system.
bool input_inside_output(const std::filesystem::path& input, const std::filesystem::path& output);

// Where a write of `target` would land inside the input folder `input`, or none when it would
// not: the target's path with its links resolved as far as they exist, when that lies under
// the resolved input and not inside an output folder `output` that lies within the input (the
// scan leaves that one out). Catches an output folder that holds the input folder, and a link
// under the output that leads into the input. Reads the file system; allocates.
std::optional<std::filesystem::path> input_reached(const std::filesystem::path& target,
                                                   const std::filesystem::path& input,
                                                   const std::filesystem::path& output);

// The name that a file is written under until it is whole: ".NAME.partial.EXT" beside it.
std::filesystem::path partial_path(const std::filesystem::path& target);

// The lock that a run holds while it writes a file: ".NAME.EXT.lock" beside it.
std::filesystem::path lock_path(const std::filesystem::path& target);

// Where a file's cover art waits, as an ffmpeg metadata file, while an Ogg output is written:
// ".NAME.EXT.cover" beside it.
std::filesystem::path cover_path(const std::filesystem::path& target);

// The output that a file of this program's naming beside it was for: "a.wav" of
// ".a.partial.wav", ".a.partial-2.wav", ".a.wav.lock" and ".a.wav.cover"; none for any other
// name. Pure.
std::optional<std::string> leftover_target(std::string_view name);

// Removes what runs that were ended left under `folder` (every file of leftover_target's
// naming whose output no run holds the lock of), also where the input is gone; the paths that
// could not be removed, with the reason. Reads and writes the file system.
std::vector<ScanFailure> remove_leftovers(const std::filesystem::path& folder);

// Whether the first bytes of a file (200 are enough) begin one of the media formats that the
// folder program reads: RIFF (WAV, AVI), Sony's Wave64, FLAC, an ID3 tag or an MPEG audio frame,
// Ogg, an ISO file (MP4, M4A, MOV), Matroska, AIFF, CAF, AU, WavPack, ASF, Monkey's Audio,
// AC-3, DTS, MPEG program and transport streams. Pure.
bool has_media_signature(std::string_view head);

// Whether `target` is a finished output: a file (not a folder that has its name) newer than
// `source`. Reads the file system.
bool output_is_newer(const std::filesystem::path& target, const std::filesystem::path& source);

}  // namespace gainscout
