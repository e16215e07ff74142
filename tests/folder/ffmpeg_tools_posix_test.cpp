#include "folder/ffmpeg_tools.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "measure/fake_ffmpeg_fixture.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;
using FfmpegToolsTest = testing::FakeFfmpegTest;

// A listing is taken only from an ffmpeg that printed it whole and ended well: the names of
// one that failed on the way decide nothing.
TEST_F(FfmpegToolsTest, TakesTheListingsOfAnFfmpegThatEndedWell) {
  set("FAKE_FFMPEG_STDOUT_FILE",
      file("filters.txt",
           "Filters:\n ---\n ... ebur128          A->A       EBU R128 scanner.\n"
           " ... volume            A->A       Change input volume.\n")
          .string());
  ChildGroup group;
  FfmpegTools tools(group);
  EXPECT_EQ(tools.filters().names, (std::vector<std::string>{"ebur128", "volume"}));
  set("FAKE_FFMPEG_EXIT", "1");
  const ToolListing failed = tools.filters();
  EXPECT_TRUE(failed.names.empty());
  EXPECT_EQ(failed.failure, "ffmpeg -filters ended with status 1");
}

// ffmpeg starts where the folder program runs, without asking the system where that is: a run
// started in a folder that is removed meanwhile still measures and checks the files that it
// names by their whole paths.
TEST_F(FfmpegToolsTest, MeasuresAndChecksWithoutACurrentDirectory) {
  std::string said =
      "Input #0, flac, from 'a.flac':\n"
      "  Duration: 00:00:03.00, start: 0.000000, bitrate: 700 kb/s\n"
      "  Stream #0:0: Audio: flac, 44100 Hz, stereo, s16\n";
  for (int frame = 0; frame < 30; ++frame) {
    said +=
        "[ametadata@track0 @ 0x1] lavfi.r128.M=-20.000\n"
        "[ametadata@track0 @ 0x1] lavfi.r128.I=-20.000\n"
        "[ametadata@track0 @ 0x1] lavfi.r128.true_peaks_ch0=0.250\n";
  }
  set("FAKE_FFMPEG_STDERR_FILE", file("said.txt", said).string());
  // The fake's record names its directory, which it would not find.
  set("FAKE_FFMPEG_RECORD", std::nullopt);
  const fs::path input = file("a.flac", "flac");
  const fs::path doomed = directory_ / "removed";
  fs::create_directory(doomed);
  fs::current_path(doomed);
  fs::remove(doomed);
  ChildGroup group;
  FfmpegTools tools(group);
  const auto checked = tools.check(input.string(), {0}, false);
  ASSERT_TRUE(checked) << checked.error();
  ASSERT_EQ(checked.value().size(), 1u);
  ASSERT_TRUE(checked.value()[0]);
  EXPECT_DOUBLE_EQ(checked.value()[0]->i, -20);
  const auto measured =
      tools.measure(input.string(), Targets{-16, 6, -1}, TrackAnalysis{true, false, {}}, {});
  ASSERT_TRUE(measured) << measured.error().error.message();
  ASSERT_EQ(measured.value().tracks.size(), 1u);
  EXPECT_EQ(measured.value().tracks[0].meter.i, -20.0);
}

// A picture is the bytes that ffmpeg copies to its standard output, kept below the limit
// asked; the settings that an output records are in the description that it prints on
// standard error.
TEST_F(FfmpegToolsTest, ReadsAPictureFromStandardOutputAndTheSettingsFromStandardError) {
  set("FAKE_FFMPEG_STDOUT_FILE", file("picture.png", "\x89PNG picture").string());
  set("FAKE_FFMPEG_STDERR_FILE", file("said.txt",
                                      "Input #0, ogg, from 'a.ogg':\n  Metadata:\n"
                                      "    GAINSCOUT_FOLDER: I=-16 LRA=6 TP=-1 linear\n")
                                     .string());
  ChildGroup group;
  FfmpegTools tools(group);
  EXPECT_EQ(tools.picture("a.ogg", "0:1", 100), "\x89PNG picture");
  EXPECT_EQ(tools.picture("a.ogg", "0:1", 12), std::nullopt);
  EXPECT_EQ(tools.recorded_settings("a.ogg"), "I=-16 LRA=6 TP=-1 linear");
}

// What ffmpeg said last, for a second pass that failed: the lines that hold more than its
// stats, each by its last piece that is none, at most five.
TEST(FfmpegTools, SaysWhatFfmpegSaidLastButItsStats) {
  const std::string stats = "size=     256kB time=00:00:01.00 bitrate=2097.2kbits/s speed=  10x";
  DiagnosticTail tail;
  tail.last_lines = {stats, "[libmp3lame @ 0x1] one", stats + "    \rError while encoding: two",
                     "three"};
  EXPECT_EQ(ffmpeg_said(tail),
            "    [libmp3lame @ 0x1] one\n    Error while encoding: two\n    three\n");
  // At most five, the last.
  tail.last_lines = {"one", "two", "three", "four", "five", "six"};
  EXPECT_EQ(ffmpeg_said(tail), "    two\n    three\n    four\n    five\n    six\n");
}

}  // namespace
}  // namespace gainscout
