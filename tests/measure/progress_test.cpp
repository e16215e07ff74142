#include "measure/progress.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "report/captures.hpp"

namespace gainscout {
namespace {

using std::nullopt;

TEST(RenderProgress, DrawsOneLineCutToTheTerminal) {
  struct Row {
    std::optional<double> time, duration, speed;
    std::size_t width;
    std::string line;
  };
  const std::vector<Row> rows{
      {50.4, 120, 17.3, 80,
       "analysing  42% [########            ] 00:00:50 / 00:02:00  17.3x  4 s left"},
      {0, 120, nullopt, 80, "analysing   0% [                    ] 00:00:00 / 00:02:00"},
      {120, 120, 20, 80,
       "analysing 100% [####################] 00:02:00 / 00:02:00  20.0x  0 s left"},
      // Past the end, as when the Duration line was an estimate: full, nothing left.
      {130.2, 120, 20, 80,
       "analysing 100% [####################] 00:02:10 / 00:02:00  20.0x  0 s left"},
      // ffmpeg's first frames may lie before zero; and N/A.
      {-0.02, 120, 3, 80,
       "analysing   0% [                    ] 00:00:00 / 00:02:00  3.0x  40 s left"},
      {nullopt, 120, nullopt, 80, "analysing   0% [                    ] 00:00:00 / 00:02:00"},
      // Without a duration (N/A, a stream): the media time and the speed only.
      {3725.9, nullopt, 150.4, 80, "analysing  01:02:05  150x"},
      {3725.9, 0, nullopt, 80, "analysing  01:02:05"},
      {5400, 7200, 2.5, 100,
       "analysing  75% [###############     ] 01:30:00 / 02:00:00  2.5x  12 min 0 s left"},
      {60, 7200, 0.5, 100,
       "analysing   0% [                    ] 00:01:00 / 02:00:00  0.5x  3 h 58 min left"},
      // A narrow terminal: the bar goes first, then the line is cut short of the last column.
      {50.4, 120, 17.3, 60, "analysing  42% 00:00:50 / 00:02:00  17.3x  4 s left"},
      {50.4, 120, 17.3, 20, "analysing  42% 00:0"},
      {50.4, 120, 17.3, 300,
       "analysing  42% [########            ] 00:00:50 / 00:02:00  17.3x  4 s left"},
      // The width not known: 80.
      {50.4, 120, 17.3, 0,
       "analysing  42% [########            ] 00:00:50 / 00:02:00  17.3x  4 s left"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(render_progress(row.time, row.duration, row.speed, row.width), row.line) << row.line;
  }
}

TEST(ReadStats, ReadsTheTimeAndTheSpeed) {
  struct Row {
    std::string state;
    std::optional<Stats> stats;
  };
  const std::vector<Row> rows{
      {"size=N/A time=00:01:27.20 bitrate=N/A speed=17.2x    ", Stats{87.2, 17.2}},
      {"size=N/A time=00:00:00.00 bitrate=N/A speed=N/A    ", Stats{0.0, nullopt}},
      {"size=N/A time=N/A bitrate=N/A speed=N/A", Stats{nullopt, nullopt}},
      {"size=N/A time=-00:00:00.02 bitrate=N/A speed=  48x", Stats{-0.02, 48}},
      {"frame=  100 fps=0.0 q=-0.0 size=N/A time=10:00:00.50 bitrate=N/A speed= 109x",
       Stats{36000.5, 109}},
      // ffmpeg 7 adds its own elapsed time, which is not the media time.
      {"size=N/A time=00:00:05.00 bitrate=N/A speed=26.7x elapsed=0:00:00.18", Stats{5.0, 26.7}},
      {"[aac @ 0x1] lines that are not stats", nullopt},
      {"Duration: 00:02:00.00, start: 0.000000, bitrate: 1411 kb/s", nullopt},
      {"size=N/A xtime=00:00:01.00", nullopt},
      {"size=N/A time=00:0a:01.00 speed=1x", Stats{nullopt, 1}},
  };
  for (const Row& row : rows) EXPECT_EQ(read_stats(row.state), row.stats) << row.state;
}

// The last stats state of each capture, whatever the pieces.
TEST(StatsReader, FindsTheNewestStateOfEveryBuildInPiecesOfAnySize) {
  const std::vector<std::pair<const char*, Stats>> captures{
      {"ffmpeg-4.1-windows.stderr", {5.0, 27.7}},
      {"ffmpeg-5.1-linux.stderr", {5.0, 22.6}},
      {"ffmpeg-7.1-linux.stderr", {5.0, 26.7}},
      {"ffmpeg-7.1-windows.stderr", {5.0, 21.4}},
      {"ffmpeg-9.0-linux.stderr", {5.0, 34.2}},
      {"two-audio-tracks-5.1-linux.stderr", {3.04, 48}},
      {"two-audio-tracks-9.0-linux.stderr", {3.0, 51.5}},
  };
  for (const auto& [name, last] : captures) {
    const std::string text = read_capture(name);
    ASSERT_FALSE(text.empty()) << name;
    for (std::size_t size : {1u, 3u, 17u, 100u, 4096u}) {
      StatsReader reader;
      bool seen = false;
      for (std::size_t at = 0; at < text.size(); at += size) {
        seen = reader.feed(std::string_view(text).substr(at, size)) || seen;
      }
      EXPECT_TRUE(seen) << name << " in pieces of " << size;
      EXPECT_EQ(reader.latest(), last) << name << " in pieces of " << size;
    }
  }
}

TEST(StatsReader, TakesOnlyWhatEndsAndIsShortEnoughToBeAState) {
  StatsReader reader;
  // A state cut between two pieces counts when its carriage return arrives.
  EXPECT_FALSE(reader.feed("size=N/A time=00:00:0"));
  EXPECT_TRUE(reader.feed("7.50 bitrate=N/A speed=9x    \rsize=N/A time=00:0"));
  EXPECT_EQ(reader.latest(), (Stats{7.5, 9}));
  // A line that Windows ends with CR LF after the state hides nothing.
  EXPECT_TRUE(reader.feed("0:08.00 bitrate=N/A speed=9x    \r[aac @ 1] warning\r\n"));
  EXPECT_EQ(reader.latest(), (Stats{8.0, 9}));
  // A state whose carriage return is the first byte of the next piece, which goes on with what is
  // no state: the state is taken all the same (the fuzzer found it dropped).
  EXPECT_FALSE(reader.feed("size=N/A time=00:00:08.25 speed=9x"));
  EXPECT_TRUE(reader.feed("\r\r\n[Parsed_loudnorm_0 @ 0x1] \n{\n"));
  EXPECT_EQ(reader.latest(), (Stats{8.25, 9}));
  // A state of exactly the longest length is one, in one piece or two.
  std::string longest = "size=N/A time=00:00:08.50 speed=9x";
  longest += std::string(StatsReader::max_state - longest.size(), ' ');
  EXPECT_TRUE(reader.feed(longest + "\r"));
  EXPECT_EQ(reader.latest(), (Stats{8.5, 9}));
  longest.replace(longest.find("08.50"), 5, "08.75");
  EXPECT_FALSE(reader.feed(longest.substr(0, 100)));
  EXPECT_TRUE(reader.feed(longest.substr(100) + "\r"));
  EXPECT_EQ(reader.latest(), (Stats{8.75, 9}));
  reader.feed("size=N/A time=00:00:08.00 bitrate=N/A speed=9x    \r");
  // A run of text longer than any state is not one, however it ends.
  EXPECT_FALSE(reader.feed(std::string(StatsReader::max_state, 'x') + " time=00:00:09.00\r"));
  EXPECT_EQ(reader.latest(), (Stats{8.0, 9}));
  EXPECT_FALSE(reader.feed(std::string(StatsReader::max_state + 1, 'y')));
  EXPECT_FALSE(reader.feed(" time=00:00:10.00\r"));
  EXPECT_TRUE(reader.feed("size=N/A time=00:00:11.00 bitrate=N/A speed=9x\r"));
  EXPECT_EQ(reader.latest(), (Stats{11.0, 9}));
}

// The meter against a clock of its own: nothing in the first second, then at most one redraw a
// quarter of a second, and an erase only for a line that is there.
TEST(ProgressMeter, WaitsASecondAndRedrawsAtMostFourTimesASecond) {
  using namespace std::chrono_literals;
  const ProgressMeter::Clock::time_point start{};
  std::vector<std::string> writes;
  {
    ProgressMeter meter(start, 100, "<E>",
                        [&](std::string_view text) { writes.emplace_back(text); });
    meter.erase();  // nothing drawn yet: nothing to erase
    meter.update(start + 999ms, Stats{1, 2}, 10);
    EXPECT_TRUE(writes.empty());
    meter.update(start + 1000ms, Stats{2, 2}, 10);
    meter.update(start + 1100ms, Stats{2.2, 2}, 10);
    meter.update(start + 1249ms, Stats{2.4, 2}, 10);
    meter.update(start + 1250ms, Stats{2.5, 2}, 10);
    EXPECT_TRUE(meter.drawn());
    meter.erase();
    meter.erase();
    EXPECT_FALSE(meter.drawn());
    meter.update(start + 1300ms, Stats{2.6, 2}, nullopt);
  }  // the line drawn last goes with the meter
  EXPECT_EQ(writes,
            (std::vector<std::string>{
                "<E>analysing  20% [####                ] 00:00:02 / 00:00:10  2.0x  4 s left",
                "<E>analysing  25% [#####               ] 00:00:02 / 00:00:10  2.0x  4 s left",
                "<E>", "<E>analysing  00:00:02  2.0x", "<E>"}));
}

}  // namespace
}  // namespace gainscout
