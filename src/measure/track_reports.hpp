#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "measure/ffmpeg_output.hpp"
#include "values/target_value.hpp"

namespace gainscout {

// The analysis of every audio track in one ffmpeg process: each audio stream of the input goes
// to the null muxer through a loudnorm instance of its own, named after the track
// ("loudnorm@track1"), so that its report can be told from the others whatever order ffmpeg
// prints them in. Options for tracks the input does not have are ignored by ffmpeg.
inline constexpr std::size_t max_tracks = 64;

// What the analysis of every track runs on each track.
struct TrackAnalysis {
  // The standard meter: ffmpeg's ebur128 with true peak, its figures printed for each 100 ms by
  // an ametadata instance named after the track ("ametadata@track1").
  bool meter = false;
  // loudnorm's analysis with the targets, after the meter in the same decode.
  bool loudnorm = true;
  // The audio tracks to analyse, by number among the input's audio streams; empty for all. The
  // reports are then by position in this list.
  std::vector<std::size_t> only;
  // A mono track measured as played on two speakers: the meter's dualmono, loudnorm's
  // dual_mono (both leave other layouts alone).
  bool dual_mono = false;
};

// -i INPUT -hide_banner -vn -sn -dn -map 0:a? -filter:a:K <filters> (K from 0 to max_tracks - 1)
// -f null -, loudnorm's filter text as gainscout's first pass writes it, named
// "loudnorm@trackK"; with `only`, -map 0:a:N for each track chosen in place of 0:a?.
std::vector<std::string> track_analysis_arguments(const std::string& input, const Targets& targets,
                                                  const TrackAnalysis& analysis = {});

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
  // For each track up to the last one that the meter printed for, what it printed.
  std::vector<TrackMeter> finish_meters();

 private:
  void read_meter_line(std::size_t track, std::string_view text);
  TrackMeter& meter(std::size_t track);

  std::vector<std::string> reports_;
  std::vector<TrackMeter> meters_;
  void read_summary_line(std::string_view line);

  // Where the meter's summary is being read. ffmpeg 7 and later run each track's filters in a
  // thread of their own, and the summary comes in three writes (the loudness, the peaks, a line
  // end), so another track's text may come between them, run on at the end of the first without
  // its instance name.
  enum class SummaryPart {
    none,          // no summary: the lines are the reports'
    loudness,      // after "[ebur128@trackK ...] Summary:" or the instance name alone
    peaks,         // after that track's "True peak:"
    unowned,       // summary lines of a track whose instance name was run onto another's line
    unowned_peaks  // their "True peak:"
  };
  SummaryPart summary_part_ = SummaryPart::none;
  std::size_t summary_ = max_tracks;  // the track of the loudness and peaks parts
  // Summary peaks read where no instance named them: a single one is the track's without one.
  std::vector<double> unowned_peaks_;
  std::vector<std::size_t> line_counts_;
  std::size_t open_ = max_tracks;  // the track whose report is being read, or max_tracks
};

}  // namespace gainscout
