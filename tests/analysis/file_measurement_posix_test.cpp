#include "analysis/file_measurement.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "measure/fake_ffmpeg_fixture.hpp"

namespace gainscout {
namespace {

using FileMeasurementTest = testing::FakeFfmpegTest;

std::string meter_lines(int track, const std::string& level) {
  const std::string name = "[ametadata@track" + std::to_string(track) + " @ 0x55f4a808d2c0] ";
  return name + "frame:20   pts:96000   pts_time:2\n" + name + "lavfi.r128.M=" + level + "\n" +
         name + "lavfi.r128.S=" + level + "\n" + name + "lavfi.r128.I=" + level + "\n" + name +
         "lavfi.r128.LRA=4.250\n" + name + "lavfi.r128.true_peaks_ch0=0.160\n";
}

// Every track of an analysis gets its meter's figures and, where loudnorm printed one, its
// report; a track that loudnorm printed none for, the last one too, says so alone.
TEST_F(FileMeasurementTest, MeasuresEveryTrackAndSaysWhichHasNoReport) {
  std::ostringstream said;
  said << "Input #0, matroska,webm, from 'two.mka':\n"
          "  Duration: 00:00:03.02, start: 0.000000, bitrate: 206 kb/s\n"
          "  Stream #0:0(eng): Audio: flac, 44100 Hz, stereo, s16\n"
          "  Stream #0:1(fre): Audio: flac, 44100 Hz, stereo, s16\n"
          "Stream mapping:\n"
          "  Stream #0:0 -> #0:0 (flac (native) -> pcm_s16le (native))\n"
       << meter_lines(0, "-23.512") << meter_lines(1, "-30.250")
       << "[loudnorm@track0 @ 0x7fb538003680] \n"
          "{\n\t\"input_i\" : \"-23.51\",\n\t\"input_tp\" : \"-9.00\",\n\t\"input_lra\" : "
          "\"4.00\",\n\t\"input_thresh\" : \"-33.60\",\n\t\"output_i\" : \"-16.00\",\n\t"
          "\"output_tp\" : \"-2.00\",\n\t\"output_lra\" : \"3.00\",\n\t\"output_thresh\" : "
          "\"-26.00\",\n\t\"normalization_type\" : \"dynamic\",\n\t\"target_offset\" : "
          "\"0.10\"\n}\n";
  set("FAKE_FFMPEG_STDERR_FILE", file("stderr.txt", said.str()).string());
  PassHooks hooks;
  hooks.inherit_directory = true;
  hooks.analysis.meter = true;
  hooks.analysis.loudnorm = true;
  const auto measured = measure_tracks(RunSettings{"two.mka", Targets{-16, 6, -1}}, hooks);
  ASSERT_TRUE(measured);
  const std::vector<TrackMeasurement>& tracks = measured.value().tracks;
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].meter.i, -23.512);
  ASSERT_TRUE(tracks[0].loudness.has_value());
  EXPECT_EQ(tracks[0].loudness->input_i, "-23.51");
  EXPECT_EQ(tracks[1].meter.i, -30.25);
  EXPECT_FALSE(tracks[1].loudness.has_value());
  EXPECT_EQ(tracks[1].failure, "loudnorm printed no report for it");
}

}  // namespace
}  // namespace gainscout
