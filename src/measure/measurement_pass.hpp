#pragma once

#include <chrono>
#include <optional>

#include "measure/error_stream.hpp"
#include "measure/line_tail.hpp"
#include "run_settings.hpp"
#include "system/child_group.hpp"

namespace gainscout {

// What a caller of the pass hears of it while it runs.
struct PassHooks {
  // Each stats state of ffmpeg, for a progress display; none, and the stats line is not read.
  StatsObserver on_stats;
  // The group that ffmpeg belongs to while it runs, so that it can be ended from elsewhere (an
  // interrupt), and by nothing else: the terminal's Ctrl-C then reaches the group's owner
  // alone. None for a pass that shares the program's interrupts, as gainscout's does.
  ChildGroup* group = nullptr;
  // The program named in the note for an ffmpeg that is nowhere to be found.
  std::string_view program = "gainscout";
  // Every audio track measured, each by a loudnorm of its own (track_reports.hpp), instead of
  // the one that ffmpeg picks.
  bool all_tracks = false;
  // With all_tracks: what is run on each track.
  TrackAnalysis analysis;
  // ffmpeg inherits the working directory, instead of being started in the one asked for
  // (gainscout fails when it cannot be asked).
  bool inherit_directory = false;
  // How long the pipes are read after ffmpeg has ended when something it left behind holds
  // them; none: until they end.
  std::optional<std::chrono::milliseconds> after_exit;
};

// Runs ffmpeg's loudnorm analysis over the input in the current directory and returns what the
// report stage needs of its standard error (the lines the line tail keeps, decoded); the rest is
// read and dropped as it arrives, so memory does not grow with ffmpeg's output. Blocks until ffmpeg
// has ended and both of its output pipes have reached their end; there is no time limit. ffmpeg's
// standard output is dropped; its exit status is kept in the tail. Throws a FatalError when the
// directory cannot be queried, ffmpeg cannot be started or waited for, or a pipe cannot be read.
DiagnosticTail run_measurement_pass(const RunSettings& settings, const PassHooks& hooks = {});

// The note beneath the report when no ffmpeg is to be found: where `program` looks for it, and
// how to get one, with its line end. Platform file (missing_ffmpeg_posix.cpp,
// missing_ffmpeg_windows.cpp).
std::string missing_ffmpeg_note(std::string_view program);

}  // namespace gainscout
