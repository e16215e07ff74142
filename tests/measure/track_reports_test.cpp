#include "measure/track_reports.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/text_tail.hpp"

namespace gainscout {
namespace {

std::string report(const std::string& input_i) {
  return "{\n\t\"input_i\" : \"" + input_i +
         "\",\n\t\"input_tp\" : \"-9.00\",\n\t\"input_lra\" : \"4.00\",\n\t\"input_thresh\" : "
         "\"-30.00\",\n\t\"output_i\" : \"-16.00\",\n\t\"output_tp\" : \"-2.00\",\n\t"
         "\"output_lra\" : \"3.00\",\n\t\"output_thresh\" : \"-26.00\",\n\t"
         "\"normalization_type\" : \"dynamic\",\n\t\"target_offset\" : \"0.10\"\n}";
}

// The reports of the named instances, in whatever order ffmpeg prints them, told apart by the
// instance; a track without one has an empty text, and whatever else ffmpeg says is not taken.
TEST(TrackReports, ReadsEachTracksReportByItsInstance) {
  const std::string text =
      "Input #0, matroska,webm, from 'film.mkv':\n"
      "[loudnorm@track2 @ 0x55e3eb3c7880] \n" +
      report("-inf") + "\nsize=N/A time=00:00:05.00\r\n" +
      "[loudnorm@track0 @ 0x7fb538003680] \r\n" + report("-30.40") +
      "\n[loudnorm@track10 @ 0x1] \n" + report("-1.00") +
      "\n[loudnorm@trackx @ 0x1] \n{\n"
      "[loudnorm@track99 @ 0x1] \n" +
      report("-2.00") + "\n";
  const std::vector<std::string> reports = testing::tracks_tail_of_text(text).track_reports;
  ASSERT_EQ(reports.size(), 11u);
  EXPECT_EQ(reports[0], report("-30.40"));
  EXPECT_EQ(reports[1], "");
  EXPECT_EQ(reports[2], report("-inf"));
  EXPECT_EQ(reports[10], report("-1.00"));
}

// A report cut short by the end of the text, or one that never closes, stays short: it fails to
// read where gainscout's own would, and holds no more than a report's lines.
TEST(TrackReports, KeepsAtMostAReportsLinesOfBoundedLength) {
  std::string text = "[loudnorm@track0 @ 0x1] \n{\n\t\"input_i\" : \"" + std::string(10000, '9');
  for (int line = 0; line < 1000; ++line) text += "\nmore";
  const std::vector<std::string> reports = testing::tracks_tail_of_text(text).track_reports;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_LE(reports[0].size(), 12 * (TrackReportReader::max_line + 1));
  EXPECT_TRUE(reports[0].starts_with("{\n\t\"input_i\" : \"999"));
  EXPECT_TRUE(testing::tail_of_text(text).track_reports.empty()) << "read without being asked";
}

TEST(TrackReports, AsksForATrackAtATime) {
  const std::vector<std::string> arguments = track_analysis_arguments("in put.mkv", {-23, 7, -2});
  ASSERT_EQ(arguments.size(), 8 + 2 * max_tracks + 3);
  EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 8),
            (std::vector<std::string>{"-i", "in put.mkv", "-hide_banner", "-vn", "-sn", "-dn",
                                      "-map", "0:a?"}));
  EXPECT_EQ(arguments[8], "-filter:a:0");
  EXPECT_EQ(arguments[9], "loudnorm@track0=I=-23:LRA=7:tp=-2:print_format=json");
  EXPECT_EQ(arguments[8 + 2 * 63], "-filter:a:63");
  EXPECT_EQ(arguments.back(), "-");
}

// The standard meter's figures of each track: its last block's I, LRA and the highest channel's
// true peak at full precision, the summary's peak, whose lines carry no instance name, every
// block's momentary loudness above the absolute gate and the highest short-term loudness.
TEST(TrackReports, ReadsTheMetersFiguresOfEachTrack) {
  std::string text =
      "[ametadata@track1 @ 0x55f4a808d2c0] lavfi.r128.M=-120.691\n"
      "[ametadata@track1 @ 0x55f4a808d2c0] lavfi.r128.S=-120.691\n";
  for (const char* block : {"-23.512", "-22.340"}) {
    text +=
        "[ametadata@track1 @ 0x55f4a808d2c0] frame:20   pts:96000   pts_time:2\n"
        "[ametadata@track1 @ 0x55f4a808d2c0] lavfi.r128.M=-22.101\n"
        "[ametadata@track1 @ 0x55f4a808d2c0] lavfi.r128.S=" +
        std::string(block) +
        "\n"
        "[ametadata@track1 @ 0x55f4a808d2c0] lavfi.r128.I=" +
        std::string(block) +
        "\n"
        "[ametadata@track1 @ 0x55f4a808d2c0] lavfi.r128.LRA=4.250\n"
        "[ametadata@track1 @ 0x55f4a808d2c0] lavfi.r128.true_peaks_ch0=0.160\n"
        "[ametadata@track1 @ 0x55f4a808d2c0] lavfi.r128.true_peaks_ch1=0.201\n"
        "size=N/A time=00:00:01.90 bitrate=N/A speed= 107x    \r"
        "[ametadata@track0 @ 0x55f4a808d000] lavfi.r128.I=-70.000\n"
        "[ametadata@track0 @ 0x55f4a808d000] lavfi.r128.true_peaks_ch0=0.000\n";
  }
  text +=
      "[ebur128@track1 @ 0x55f4a8084a00] Summary:\n\n  Integrated loudness:\n"
      "    I:         -22.3 LUFS\n    Threshold: -32.3 LUFS\n\n  Loudness range:\n"
      "    LRA:         4.3 LU\n    Threshold:   0.0 LUFS\n\n  True peak:\n"
      "    Peak:      -13.8 dBFS\n"
      "[ebur128@track0 @ 0x55f4a801ae40] Summary:\n\n  True peak:\n    Peak:       -inf dBFS\n"
      "    Peak:      -1.0 dBFS\n";
  const std::vector<TrackMeter> meters = testing::tracks_tail_of_text(text).track_meters;
  ASSERT_EQ(meters.size(), 2u);
  EXPECT_EQ(meters[1],
            (TrackMeter{-22.34, 4.25, 0.201, -13.8, {-22.101, -22.101}, -22.34, 3, 2, 0.201}));
  ASSERT_TRUE(meters[0].summary_peak_db.has_value());
  EXPECT_EQ(meters[0].i, -70);
  EXPECT_EQ(meters[0].true_peak, 0);
  EXPECT_TRUE(std::isinf(*meters[0].summary_peak_db)) << "a later Peak line is not the summary's";
}

// The opening is the first ten seconds, a hundred frames: its blocks above the gate and its true
// ffmpeg 7 and later print each track's summary from the track's own thread, in three writes:
// another track's text comes between them as ffmpeg 9 printed it, run on at the end of a line
// without its instance name. Each summary peak is still its own track's, or none.
TEST(TrackReports, ReadsSummariesThatOtherTracksCutInto) {
  const auto summary = [](std::string_view name, std::string_view level) {
    return std::string(name) +
           "Summary:\n\n  Integrated loudness:\n    I:         " + std::string(level) +
           " LUFS\n    Threshold: -38.7 LUFS\n\n  Loudness range:\n    LRA:         0.0 LU\n"
           "    Threshold:   0.0 LUFS\n    LRA low:     0.0 LUFS\n    LRA high:    0.0 LUFS";
  };
  const auto peaks = [](std::string_view peak) {
    return "\n\n  True peak:\n    Peak:      " + std::string(peak) + " dBFS";
  };
  const std::string frames =
      "[ametadata@track0 @ 0x1] lavfi.r128.M=-28.7\n[ametadata@track1 @ 0x2] lavfi.r128.M=-56.6\n"
      "[ametadata@track2 @ 0x3] lavfi.r128.M=-42.6\n";
  const std::string track0 = "[ebur128@track0 @ 0x7faa94004540] ";
  const std::string track1 = "[ebur128@track1 @ 0x7faa8c004540] ";
  const std::string track2 = "[ebur128@track2 @ 0x7faa90004540] ";
  const std::string end = "\n[out#0/null @ 0x555c0d72cf00] video:0KiB audio:345KiB\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::optional<double>> peaks;
  };
  const std::vector<Case> cases = {
      {"one after the other",
       frames + summary(track0, "-28.7") + peaks("-27.1") + "\n" + summary(track1, "-56.6") +
           peaks("-52.0") + "\n" + end,
       {-27.1, -52.0, std::nullopt}},
      {"a frame's line run onto the loudness, the peaks then under the name alone",
       frames + summary(track0, "-28.7") + "frame:7    pts:30870   pts_time:0.7\n" +
           "[ametadata@track1 @ 0x2] lavfi.r128.M=-56.6\n" + track0 + peaks("-27.1") + "\n" + end,
       {-27.1, std::nullopt, std::nullopt}},
      {"a frame's line run onto the peak",
       frames + summary(track1, "-56.6") + peaks("-52.0") +
           "frame:9    pts:39690   pts_time:0.9\n" + track1 + "\n" + summary(track2, "-42.6") +
           peaks("-38.1") + "\n" + end,
       {std::nullopt, -52.0, -38.1}},
      // Track 2's summary comes under no name: its peak is the one track's without a peak.
      {"a summary run onto another's",
       frames + summary(track1, "-56.6") + peaks("-52.0") + "\n" + summary(track0, "-28.7") +
           summary("", "-42.6") + peaks("-38.1") + "\n" + track0 + peaks("-27.1") + "\n" + end,
       {-27.1, -52.0, -38.1}},
      // Two such peaks for two tracks without one: neither is known to be whose.
      {"two summaries run onto others",
       frames + summary(track0, "-28.7") + summary("", "-42.6") + peaks("-38.1") +
           summary("", "-56.6") + peaks("-52.0") + "\n" + track0 + peaks("-27.1") + "\n" + end,
       {-27.1, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    const std::vector<TrackMeter> meters = testing::tracks_tail_of_text(c.text).track_meters;
    ASSERT_EQ(meters.size(), 3u) << c.what;
    for (std::size_t track = 0; track < 3; ++track) {
      EXPECT_EQ(meters[track].summary_peak_db, c.peaks[track]) << c.what << ", track " << track;
    }
  }
}

// peak, which later frames do not move.
TEST(TrackReports, KeepsTheOpeningsBlocksAndPeak) {
  std::string text;
  for (int frame = 1; frame <= 120; ++frame) {
    const bool gated = frame <= 3 || frame == 50;
    text += "[ametadata@track0 @ 0x1] lavfi.r128.M=" + std::string(gated ? "-120.691" : "-20.5") +
            "\n[ametadata@track0 @ 0x1] lavfi.r128.true_peaks_ch0=" +
            std::string(frame <= 100 ? "0.250" : "0.900") + "\n";
  }
  const std::vector<TrackMeter> meters = testing::tracks_tail_of_text(text).track_meters;
  ASSERT_EQ(meters.size(), 1u);
  EXPECT_EQ(meters[0].frames, 120u);
  EXPECT_EQ(meters[0].blocks.size(), 116u);
  EXPECT_EQ(meters[0].opening_blocks, 96u);
  EXPECT_EQ(meters[0].opening_peak, 0.25);
  EXPECT_EQ(meters[0].true_peak, 0.9);
}

// The check measures only the tracks it names, with the meter alone.
TEST(TrackReports, AsksForTheMeterOnTheChosenTracks) {
  const std::vector<std::string> arguments =
      track_analysis_arguments("out.mkv", {-16, 6, -1}, TrackAnalysis{true, false, {2, 0}});
  EXPECT_EQ(
      arguments,
      (std::vector<std::string>{
          "-i", "out.mkv", "-hide_banner", "-vn", "-sn", "-dn", "-map", "0:a:2", "-map", "0:a:0",
          "-filter:a:0", "ebur128@track0=peak=true:metadata=1,ametadata@track0=mode=print",
          "-filter:a:1", "ebur128@track1=peak=true:metadata=1,ametadata@track1=mode=print", "-f",
          "null", "-"}));
  const std::vector<std::string> both =
      track_analysis_arguments("in.wav", {-16, 6, -1}, TrackAnalysis{true, true, {}});
  EXPECT_EQ(both[9],
            "ebur128@track0=peak=true:metadata=1,ametadata@track0=mode=print,aresample=192000,"
            "loudnorm@track0=I=-16:LRA=6:tp=-1:print_format=json");
}

}  // namespace
}  // namespace gainscout
