// The measurement pass with the ffmpeg installed on this machine, over a tone it generates.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "measure/measurement_pass.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;

bool ffmpeg_is_installed() {
  return std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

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
    fs::current_path(starting_directory_);
    if (!directory_.empty()) fs::remove_all(directory_);
  }

  fs::path starting_directory_ = fs::current_path();
  fs::path directory_;
};

TEST_F(RealFfmpeg, TheDiagnosticTextEndsWithTheLoudnormReport) {
  ASSERT_EQ(std::system("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi "
                        "-i sine=frequency=440:duration=2 -af volume=-12dB 'a tone.wav'"),
            0);
  RunSettings settings;
  settings.input = "a tone.wav";  // relative: found only in the directory the pass runs in
  settings.i = -16.0f;
  settings.lra = 6.0f;
  settings.tp = -1.0f;
  const DiagnosticText text = run_measurement_pass(settings);

  // The report is the last twelve lines: the braces and the ten values between them.
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_GE(lines.size(), 12u) << text;
  const std::vector<std::string> report(lines.end() - 12, lines.end());
  EXPECT_EQ(report.front(), "{") << text;
  EXPECT_EQ(report.back(), "}") << text;
  EXPECT_EQ(report[1].rfind("\t\"input_i\" : \"", 0), 0u) << text;
  EXPECT_EQ(report[10].rfind("\t\"target_offset\" : \"", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(RealFfmpeg, AMissingInputStillGivesTheWholeDiagnosticText) {
  RunSettings settings;
  settings.input = "no such file.flac";
  const DiagnosticText text = run_measurement_pass(settings);
  EXPECT_NE(text.find("no such file.flac: No such file or directory"), std::string::npos) << text;
}

}  // namespace
}  // namespace gainscout
