#include "folder/file_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace gainscout {
namespace {

// A track that went through loudnorm's dynamic mode says so in its line, and why, by its
// input's figures against the targets (I -16, LRA 6, TP -1).
TEST(FileLines, SaysWhyATrackWentDynamic) {
  struct Case {
    std::string what;
    MeteredTrack input;
    double short_term_limit;
    std::string note;
  };
  const double none = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases{
      {"its peak",
       {-27, -9.5, 4, -9.5, -25},
       none,
       ", dynamic, as its true peak holds one gain 2.5 LU below I"},
      {"its range",
       {-18, -6, 12.2, -6, -10},
       none,
       ", dynamic, as its range of 12.2 LU is above LRA 6"},
      {"both",
       {-27, -9.5, 12.2, -9.5, -25},
       none,
       ", dynamic, as its true peak holds one gain 2.5 LU below I and its range of 12.2 LU is "
       "above LRA 6"},
      {"the short-term limit",
       {-20, -8, 4, -8, -14},
       -18,
       ", dynamic, as one gain takes its short-term loudness above -18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderRequest request;
    request.targets = Targets{-16, 6, -1};
    request.output = "out";
    const FolderSettings settings = folder_settings(request, 1);
    FileResult result;
    result.result = Result::Done;
    TrackResult track;
    track.role = TrackRole::Normalized;
    track.input = c.input;
    track.decision.mode = TrackMode::Dynamic;
    track.decision.short_term_limit = c.short_term_limit;
    track.targets = request.targets;
    track.output = MeteredTrack{-16, -1.2, 5, -1.2, -12};
    result.tracks.push_back(track);
    MediaFile file;
    file.source = "in/a.wav";
    file.target = "out/a.wav";
    EXPECT_EQ(file_lines(result, file, settings).output,
              "done: in/a.wav -> out/a.wav (I -16.0 LUFS, TP -1.2 dBTP" + c.note + ")\n");
  }
}

// A figure in tenths: a silent track's -inf, the distance of that from I (+inf) and a figure
// that is not a number read as loudnorm writes them, and no minus sign on a zero.
TEST(OneDecimal, ShowsAFigureAsTheMeterDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::string shown;
  };
  const std::vector<Case> cases{
      {-inf, "-inf"},    {inf, "inf"},   {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-16.04, "-16.0"}, {-0.04, "0.0"}, {2.96, "3.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(one_decimal(c.value), c.shown);
  }
}

// The line of a file copied as it is gives the figures of each track it judged, named by its
// number where the file has more than one track, even when it judged only one of them.
TEST(FileLines, NameTheTrackOfACopiedFileWithSeveral) {
  FolderRequest request;
  request.input = "in";
  request.output = "out";
  request.targets = Targets{-16, 6, -1};
  request.skip_within = 0.5;
  const FolderSettings settings = folder_settings(request, 1);
  MediaFile file;
  file.source = "in/two.mka";
  file.target = "out/two.mka";
  FileResult result;
  result.result = Result::Copied;
  TrackResult copied;
  copied.role = TrackRole::CopiedWhole;
  copied.input = MeteredTrack{-16.2, -2.95, 4, -3.0};
  TrackResult unchanged;
  unchanged.input = MeteredTrack{-30, -2.95, 4, -3.0};
  struct Case {
    std::vector<TrackResult> tracks;
    std::string line;
  };
  const std::vector<Case> cases{
      {{copied},
       "copied: in/two.mka -> out/two.mka (I -16.2 LUFS, TP -3.0 dBTP, within 0.5 LU "
       "of I -16)\n"},
      {{unchanged, copied},
       "copied: in/two.mka -> out/two.mka (track 1: I -16.2 LUFS, TP -3.0 dBTP, within 0.5 LU of "
       "I -16)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    result.tracks = c.tracks;
    EXPECT_EQ(file_lines(result, file, settings).output, c.line);
  }
}

}  // namespace
}  // namespace gainscout
