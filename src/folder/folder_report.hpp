#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folder/album_tags.hpp"

namespace gainscout {

// One object of the JSON Lines report of gainscout-folder, which programs read instead of the
// lines for people. Schema 3; the keys of --album, a preset's verdict and --check-only
// appear only where those apply; the manual page documents every key.
struct ReportTrack {
  std::size_t index = 0;  // among the file's audio tracks, from 0
  std::string stream;     // "0:1", as ffmpeg names it
  std::string language;
  std::string title;
  std::string codec;
  // The input's figures by the standard meter; none when it gave none (-inf for silence, which
  // the report writes as null too).
  std::optional<double> input_i, input_tp, input_lra;
  std::string action;  // "normalized", "copied"
  std::string mode;    // "linear", "dynamic"; empty unless normalized
  std::optional<float> target_i, target_lra, target_tp;  // the run's targets, when normalized
  // The gain of ffmpeg's volume filter: the whole change in mode "linear", the one after
  // loudnorm in mode "dynamic".
  std::optional<double> gain_db;
  // Mode "dynamic": the TP that loudnorm's limiter was given (below target_tp where a check
  // found the track's crest too high for both I and TP).
  std::optional<double> limiter_tp;
  // The output's figures by the standard meter, measured by the check or, for a lossless
  // linear output, predicted from the input's (exact); none when neither.
  std::optional<double> output_i, output_tp;
  bool measured = false;  // output_i and output_tp are the check's
  std::string landing;    // "on-target", "held-by-peak", "off-target"; empty when not known
  int retries = 0;
  // The highest short-term loudness of the input and of the output, where a standard limits it.
  std::optional<double> input_max_short_term{}, output_max_short_term{};
  // With a preset (and --check-only): whether the track's figures meet its standard.
  std::optional<bool> compliant{};
};

// The album that a track belongs to (--album): the figures of its folder's tracks as one
// programme, and the one gain they all get.
struct ReportAlbum {
  std::string folder{};  // by folder
  AlbumTags tags{};      // by tags: the folder is then empty
  double input_i = 0;    // LUFS, the tracks' blocks pooled
  double gain_db = 0;
  double output_i = 0;  // LUFS, the input's pooled figure moved by the gain
  bool held_by_peak = false;
};

struct ReportEntry {
  std::string input;
  std::string output;
  // "done", "copied", "off-target", "checked", "skipped", "ignored", "failed"
  std::string result;
  std::string reason;                 // why it failed, or was skipped or ignored; empty otherwise
  std::vector<std::string> warnings;  // "track 1 (fra): ...", or the file's own
  std::vector<ReportTrack> tracks;
  std::optional<ReportAlbum> album{};
  // With a preset (and --check-only): whether every normalized track meets its standard.
  std::optional<bool> compliant{};
  std::string standard{};  // the preset's name, or "targets" when --check-only judges by -i and -t
};

// The entry as one line of JSON with its line end: every text valid UTF-8 (each ill-formed
// subpart of a file name one U+FFFD) and escaped as JSON requires, numbers in the shortest form
// that reads back the same. Pure.
std::string render_report_line(const ReportEntry& entry);

}  // namespace gainscout
