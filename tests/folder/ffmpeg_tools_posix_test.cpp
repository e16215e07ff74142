#include "folder/ffmpeg_tools.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/fake_ffmpeg_fixture.hpp"

namespace gainscout {
namespace {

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
