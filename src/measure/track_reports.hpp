#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "values/target_value.hpp"

namespace gainscout {

// The analysis of every audio track in one ffmpeg process: each audio stream of the input goes
// to the null muxer through a loudnorm instance of its own, named after the track
// ("loudnorm@track1"), so that its report can be told from the others whatever order ffmpeg
// prints them in. Options for tracks the input does not have are ignored by ffmpeg.
inline constexpr std::size_t max_tracks = 64;

// -i INPUT -hide_banner -vn -sn -dn -map 0:a? -filter:a:K loudnorm@trackK=<filter> (K from 0 to
// max_tracks - 1) -f null -, the filter text as gainscout's first pass writes it.
std::vector<std::string> track_analysis_arguments(const std::string& input, const Targets& targets);

// Reads the reports of the named instances from ffmpeg's standard error line by line (each line
// without its line end), keeping for each track only the lines from its instance's line to the
// next "}" line, at most 12 of them and each cut to max_line bytes: memory stays bounded
// whatever ffmpeg writes.
class TrackReportReader {
 public:
  static constexpr std::size_t max_line = 256;

  void read_line(std::string_view line);

  // For each track up to the last one that reported, the report text as cut_report_text gives
  // gainscout's: its lines joined by line feeds, decoded as UTF-8 (each ill-formed subpart one
  // U+FFFD). Empty for a track that gave none.
  std::vector<std::string> finish();

 private:
  std::vector<std::string> reports_;
  std::vector<std::size_t> line_counts_;
  std::size_t open_ = max_tracks;  // the track whose report is being read, or max_tracks
};

}  // namespace gainscout
