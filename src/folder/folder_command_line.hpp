#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"
#include "values/target_value.hpp"

namespace gainscout {

// A preset of the folder program: the targets that a platform or a standard asks for, and what
// its standard accepts, by which each file gets a verdict.
struct Preset {
  std::string_view name;
  std::string_view i;  // the target texts, read as -i and -t read theirs
  std::string_view tp;
  std::string_view source;  // who asks for it, for the help
  double tolerance = 0;     // LU either side of I
  // LUFS: the highest short-term loudness that the standard allows, where it limits it.
  std::optional<double> max_short_term{};
};

// ebu-r128, ebu-r128-s1, atsc-a85, podcast and streaming, in the help's order.
std::span<const Preset> folder_presets() noexcept;

// What the folder program was asked to do, once its command line has been read.
struct FolderRequest {
  std::string input;   // a folder, or one file
  std::string output;  // the folder of the outputs, or the output file
  Targets targets;
  std::size_t jobs = 0;  // files at a time; 0 for the number of processors
  // The audio tracks to normalize, each a number among a file's audio streams ("0", "2") or a
  // language ("eng"); empty for all of them. The others are copied unchanged.
  std::vector<std::string> audio;
  bool dry_run = false;
  // Whether a lossy output is measured, and a track that missed its targets written again
  // (--no-check turns it off). A lossless linear output lands where it was predicted.
  bool check = true;
  // Whether a track whose peak or range keeps it from I is normalized by loudnorm's dynamic
  // mode (--dynamic) instead of by one gain that stops at TP.
  bool dynamic = false;
  // Whether every file is written again, also one whose output is newer and was made with
  // these settings (--force).
  bool force = false;
  // Where the JSON Lines report goes: a file, "-" for standard output (the lines for people
  // then go to standard error), or none.
  std::optional<std::string> report;
  // The preset given with -p, whose standard each file is judged by; none without -p.
  const Preset* preset = nullptr;
  // Whether the audio files of each folder are one album, brought to I by one gain (--album).
  bool album = false;
  // Whether an album is the files whose tags name it (their album, and album artist or else
  // artist), wherever they are, in place of a folder's files (--album-by tags).
  bool album_by_tags = false;
  // A file whose every normalized track measures within this many LU of I, and at most TP, is
  // copied as it is (--skip-within).
  std::optional<double> skip_within;
  // Whether a mono track is measured and normalized as played on two speakers (--dual-mono).
  bool dual_mono = false;
  // Whether the run only measures and judges, writing nothing but the report (--check-only);
  // `output` is then empty.
  bool check_only = false;
};

struct FolderHelp {};
struct FolderVersion {};
// A command line that cannot run: the message (one line without "error: " and without a line
// end), and the lines to show beneath it, each with its line end (a note), or none.
struct FolderCommandLineError {
  std::string message;
  std::string notes;
};

// On Windows, the note for names that hold a double quote: CMD reads a backslash before a
// closing quote ("C:\My Album\") as a quote in the name, and the words after it run on.
// Nothing where names take quotes (POSIX), or none holds one.
std::string quote_note(const std::vector<std::string>& names);

using FolderCommandLine =
    std::variant<FolderRequest, FolderHelp, FolderVersion, FolderCommandLineError>;

// Reads the words after argument zero. Options and the two names may come in any order; "--"
// ends the options. An option's value is the rest of its word ("-j4", "-j=4", "--jobs=4") or the
// next word, whatever it looks like, so that "-i -23" gives I the text -23. The targets are
// converted as gainscout converts its own (parse_target, with the same defaults and notes) and
// must lie in the ranges that loudnorm takes; a preset sets I and TP, and an option given
// beside it wins, in whatever order. Help and
// version answer at once, whatever else the line holds. Pure; allocates.
[[nodiscard]] FolderCommandLine read_folder_command_line(std::span<const ArgumentWord> words);

// The help text, ending in one line end; the version line, "gainscout-folder 0.1.0\n".
std::string render_folder_help();
std::string render_folder_version();

// "usage: gainscout-folder [OPTIONS] INPUT OUTPUT", without a line end.
std::string_view folder_usage_line() noexcept;

}  // namespace gainscout
