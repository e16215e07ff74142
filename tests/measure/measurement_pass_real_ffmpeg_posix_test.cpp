// The measurement pass with the ffmpeg installed on this machine, over a tone it generates.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "measure/measurement_pass.hpp"
#include "support/whole_text_tail.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;

// The shell reports a command it cannot find as a non-zero status, so a missing ffmpeg and one
// that fails to run both give false.
bool ffmpeg_is_installed() {
  return std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0;
}

// Gives each test an empty current directory, so that relative input names resolve there, and
// skips the test where ffmpeg does not run.
class RealFfmpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ffmpeg_is_installed()) GTEST_SKIP() << "ffmpeg is not installed";
    directory_ =
        fs::temp_directory_path() / ("gainscout-real-" + std::to_string(std::random_device()()));
    fs::create_directories(directory_);
    fs::current_path(directory_);
  }
  void TearDown() override {
    // The directory must be left before it is removed: otherwise the next test's
    // fs::current_path() initializer would throw. After a skip directory_ is still empty, since
    // TearDown runs even then.
    fs::current_path(starting_directory_);
    if (!directory_.empty()) fs::remove_all(directory_);
  }

  fs::path starting_directory_ = fs::current_path();
  fs::path directory_;
};

TEST_F(RealFfmpeg, TheKeptLinesAreTheLoudnormReport) {
  // The quotes keep the name with its space one argument for the shell, and -nostdin keeps ffmpeg
  // off the input of the test program.
  ASSERT_EQ(std::system("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi "
                        "-i sine=frequency=440:duration=2 -af volume=-12dB 'a tone.wav'"),
            0);
  RunSettings settings;
  settings.input = "a tone.wav";  // relative: found only in the directory the pass runs in
  settings.targets.i = -16.0f;
  settings.targets.lra = 6.0f;
  settings.targets.tp = -1.0f;
  const DiagnosticTail tail = run_measurement_pass(settings);

  // The report is twelve lines: the braces and the ten values between them.
  const std::vector<std::string>& report = tail.report_lines;
  ASSERT_EQ(report.size(), 12u) << testing::describe(tail);
  EXPECT_TRUE(tail.has_closing_line);
  EXPECT_EQ(report.front(), "{") << testing::describe(tail);
  EXPECT_EQ(report.back(), "}") << testing::describe(tail);
  // rfind() from position 0 matches only at the start, so the measured value after the prefix may
  // vary. Index 1 is the first of the ten values and 10 the last, between the braces at 0 and 11.
  EXPECT_EQ(report[1].rfind("\t\"input_i\" : \"", 0), 0u) << testing::describe(tail);
  EXPECT_EQ(report[10].rfind("\t\"target_offset\" : \"", 0), 0u) << testing::describe(tail);
}

TEST_F(RealFfmpeg, AMissingInputKeepsWhatFfmpegSaidLast) {
  RunSettings settings;
  settings.input = "no such file.flac";
  const DiagnosticTail tail = run_measurement_pass(settings);
  ASSERT_FALSE(tail.last_lines.empty());
  EXPECT_NE(tail.last_lines.back().find("no such file.flac: No such file or directory"),
            std::string::npos)
      << testing::describe(tail);
}

}  // namespace
}  // namespace gainscout
