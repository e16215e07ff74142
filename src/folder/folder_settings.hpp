#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "folder/folder_command_line.hpp"
#include "folder/track_decision.hpp"
#include "measure/track_reports.hpp"
#include "values/target_value.hpp"

namespace gainscout {

// What a folder run was asked for, decided once from its command line: every later part reads
// these decisions, never the request's options.
struct FolderSettings {
  std::string input{};   // a folder, or one file
  std::string output{};  // the folder of the outputs, or the output file; empty for a check
  Targets targets{};
  std::size_t jobs = 1;              // files at a time, never more than twice the processors
  std::vector<std::string> audio{};  // the tracks that -a chose; empty for all
  bool dry_run = false;
  bool check = true;     // a lossy or dynamic output is measured and corrected
  bool dynamic = false;  // a track held from I by its peak or range may go dynamic
  bool album = false;
  bool album_by_tags = false;  // --album-by tags: an album is the files its tags name
  bool dual_mono = false;
  bool check_only = false;
  std::optional<double> skip_within{};
  // What each file is judged by, and its names: "ebu-r128" for people and the report, or "the
  // targets" and "targets" for a check by -i and -t. None without a preset or --check-only.
  std::optional<DeliveryStandard> standard{};
  std::string standard_name = "the targets";
  std::string standard_key = "targets";
  // The highest short-term loudness that the preset's standard allows, where it limits it.
  std::optional<double> short_term_limit{};
  // What the one decode of a file runs: the standard meter always, loudnorm's analysis where a
  // dynamic pass may need its values (--dynamic, or a standard that limits short-term loudness).
  TrackAnalysis analysis{};
  // What each output records of the settings that made it.
  std::string record{};
};

// The decisions of a request on a machine with `processors` processors. Pure.
FolderSettings folder_settings(const FolderRequest& request, std::size_t processors);

// The decisions of a request on this machine: with as many processors as the system counts, or
// one where it cannot tell.
FolderSettings folder_settings(const FolderRequest& request);

// Whether -a chose the track: by its number among the audio streams, or by its language.
bool selected(const FolderSettings& settings, std::size_t track, std::string_view language);

}  // namespace gainscout
