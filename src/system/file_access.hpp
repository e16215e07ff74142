#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "expected.hpp"

#include "system/system_error.hpp"

namespace gainscout {

// Why the file at `path` cannot be opened for reading, or none when it can: opened and closed
// at once, links followed. Only for files that do not block on opening (not a FIFO). Platform
// file.
std::optional<SystemError> read_error(const std::filesystem::path& path);

// Whether a file name may hold a double quote: not on Windows, where one in an argument is what
// CMD made of a backslash before a closing quote ("in\" is in"). Platform file.
bool names_take_quotes() noexcept;

// Hides a file that its name alone does not hide (on Windows, where a leading dot hides
// nothing: the hidden attribute), or shows it again; nothing on POSIX. Best effort: a file that
// cannot be changed stays as it is. Platform file.
void set_hidden(const std::filesystem::path& path, bool hidden) noexcept;

// Why this system would not make a file of that name (one component, UTF-8), or none: on
// Windows a character it refuses ("<>:\"/\\|?*" and controls), a device's name (AUX, COM1,
// also with an extension) or a dot or space at the end; on POSIX none but "/" and NUL, which
// no component holds. Platform file.
std::optional<std::string> refused_name(std::string_view name);

// The form of a path that this system's calls take at any length and with any name. On
// Windows a path whose absolute form is too long for the calls that stop at MAX_PATH (folders
// at 248 characters), or that has a name ending in a dot or a space (which the system would
// drop), becomes that absolute form, normalized, after "\\?\" ("\\?\UNC\" for a share);
// any other path, or one with such a prefix, stays as it is, and so does every path on POSIX.
// Platform file.
std::filesystem::path system_path(const std::filesystem::path& path);

// A drive-relative path on Windows ("E:music": a drive and no separator after its colon) made
// whole against that drive's current folder, as CMD resolves it; every other path as it is, and
// every path on POSIX. Platform file.
std::filesystem::path drive_resolved(const std::filesystem::path& path);

// A path without the prefix of system_path, as people write it ("\\?\C:\a" is "C:\a"), so
// that the two forms of one path compare equal; on POSIX the path itself. Platform file.
std::filesystem::path plain_form(const std::filesystem::path& path);

// The names in a folder, "." and ".." left out, in the system's order; or the system's reason
// when it cannot be read. On Windows through the wide API at any length (the C library's
// folder reading stops at MAX_PATH). Platform file.
Expected<std::vector<std::filesystem::path>, std::error_code> folder_names(
    const std::filesystem::path& folder);

// A name (UTF-8) in the one case by which the file systems that take names in any case compare
// them: upper case, by the system's table (Windows' invariant one; the C library's Unicode one
// on POSIX). Platform file.
std::string folded_name(std::string_view name);

// A file of the C library, closed with it.
struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// The file at `path` opened for writing in binary, emptied or made; the reason when it cannot
// be. Platform file.
Expected<OwnedFile, SystemError> open_for_writing(const std::filesystem::path& path);

// Writes the whole text and passes it to the system at once; the reason when that failed.
std::optional<SystemError> write_whole(std::FILE* file, std::string_view text);

// Makes the folder and each missing one on the way to it; a folder there already, or made
// meanwhile by another run, is no failure. The system's own reason when it cannot (on Windows
// its code and text). Platform file.
std::optional<SystemError> make_folders(const std::filesystem::path& folder);

// Copies the file `from` to `to`, replacing a file there (a hidden one too); the system's own
// reason when it could not (on Windows its code and text). Platform file.
std::optional<SystemError> copy_over(const std::filesystem::path& from,
                                     const std::filesystem::path& to);

// Renames `from` to `to`, replacing a file there, as one step of the file system; the
// system's own reason when it could not (on Windows its code and text: a file that another
// program holds open is a sharing violation, error 32, not POSIX's EACCES). Platform file.
std::optional<SystemError> rename_over(const std::filesystem::path& from,
                                       const std::filesystem::path& to);

// Adds the text at the end of the file at `path`, made when missing, in one write of the
// system's that lands at the end whatever other processes add meanwhile, so that texts added
// at once by several runs stay whole; the reason when it could not. Platform file.
std::optional<SystemError> append_to(const std::filesystem::path& path, std::string_view text);

}  // namespace gainscout
