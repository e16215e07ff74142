#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gainscout {

// One object of the JSON Lines report of gainscout-folder, which programs read instead of the
// lines for people. Schema 1; the manual page documents every key.
struct ReportTrack {
  std::size_t index = 0;  // among the file's audio tracks, from 0
  std::string stream;     // "0:1", as ffmpeg names it
  std::string language;
  std::string title;
  std::string codec;
  // The measured texts of the report, as loudnorm wrote them; none when not measured.
  std::optional<std::string> input_i, input_tp, input_lra, input_thresh;
  std::string action;  // "normalized", "copied", "left alone"
  std::string mode;    // "linear", "dynamic"; empty unless normalized
  std::optional<float> target_i, target_lra, target_tp;  // the targets last used
  std::optional<double> output_i, output_tp;             // what the check measured
  int retries = 0;
  // The gain of ffmpeg's volume filter: all of it in mode "volume", the one after loudnorm
  // that a check asked for in mode "dynamic"; none otherwise.
  std::optional<double> gain_db;
};

struct ReportEntry {
  std::string input;
  std::string output;
  std::string result;  // "done", "skipped", "left alone", "failed"
  std::string reason;  // the failure's first line, or why it was left alone; empty otherwise
  std::vector<ReportTrack> tracks;
};

// The entry as one line of JSON with its line end: every text valid UTF-8 (each ill-formed
// subpart of a file name one U+FFFD) and escaped as JSON requires, numbers in the shortest form
// that reads back the same. Pure.
std::string render_report_line(const ReportEntry& entry);

}  // namespace gainscout
