// The measurement pass against the fake ffmpeg, which the fixture puts first on PATH: what holds
// on every platform. What only one platform has is in measurement_pass_<platform>_test.cpp.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fake_ffmpeg_fixture.hpp"
#include "measure/first_pass.hpp"
#include "measure/measurement_pass.hpp"
#include "support/environment.hpp"
#include "support/warning_lines.hpp"
#include "support/whole_text_tail.hpp"
#include "system/fatal_error.hpp"
#include "system/system_error.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;
using testing::FakeFfmpegEnding;
using testing::ScopedVariable;

using testing::settings_for;

using MeasurementPass = testing::FakeFfmpegTest;

TEST_F(MeasurementPass, HandsTheArgumentsToFfmpegUnchanged) {
  const std::vector<std::string> inputs{
      "My Song.flac",    "plain.flac",    "-leading-dash.wav",  "",
      "say \"hi\".mp3",  "back\\slash\\", "tab\tand\nline end", "M\xC3\xBCller \xE2\x82\xAC.ogg",
      "'single' $HOME *"};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const RunSettings settings = settings_for(input);
    (void)run_measurement_pass(settings);
    std::vector<std::string> expected{"ffmpeg"};
    for (std::string& argument : first_pass_arguments(settings)) expected.push_back(argument);
    EXPECT_EQ(record().arguments, expected);
    fs::remove(record_path());
  }
}

// ffmpeg reads commands from its standard input, and "q" stops it: it gets the null device,
// never the tool's own input, even when that holds data.
TEST_F(MeasurementPass, RunsFfmpegInTheCurrentDirectoryWithNothingOnStandardInput) {
  const fs::path inside = directory_ / "music dir";
  fs::create_directory(inside);
  fs::current_path(inside);
  {
    const testing::StandardInputHolding input("q\n");
    (void)run_measurement_pass(settings_for("a.flac"));
  }
  EXPECT_EQ(record().directory, inside.string());
  EXPECT_EQ(record().input, "end of file");
}

// What the pass keeps of ffmpeg's standard error, against what the whole text gives.
std::string kept(const DiagnosticTail& tail) { return testing::describe(tail); }
std::string kept_of(const std::string& text) {
  return testing::describe(testing::whole_text_tail(text));
}

// Standard error here is no terminal (ctest's pipe, then a file): a long analysis with its stats
// line changes nothing of what this program writes there, on every platform.
TEST_F(MeasurementPass, DrawsNoProgressWhereStandardErrorIsNoTerminal) {
  std::string text = "Input #0, wav, from 'a.wav':\n  Duration: 00:00:30.00, bitrate: N/A\n";
  for (int second = 0; second < 30; ++second) {
    text += "size=N/A time=00:00:" + std::to_string(10 + second) + ".00 bitrate=N/A speed=9x \r";
  }
  set("FAKE_FFMPEG_STDERR_FILE", file("stats", text).string());
  set("FAKE_FFMPEG_STDERR_PACE", "50");
  ::testing::internal::CaptureStderr();
  const DiagnosticTail tail = run_measurement_pass(settings_for("a.wav"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(tail.input.duration, 30.0);
}

TEST_F(MeasurementPass, KeepsTheTailOfStandardErrorAndDropsStandardOutput) {
  const std::string report =
      testing::typical_warning_lines(5000) + "\n{\n\t\"input_i\" : \"-21.75\"\n}\n";
  set("FAKE_FFMPEG_STDERR_FILE", file("stderr", report).string());
  set("FAKE_FFMPEG_STDOUT_FILE", file("stdout", "written to standard output\n").string());
  const DiagnosticTail tail = run_measurement_pass(settings_for("a.flac"));
  EXPECT_EQ(kept(tail), kept_of(report));
  EXPECT_EQ(tail.report_lines.back(), "}");
}

TEST_F(MeasurementPass, AnEmptyStandardErrorGivesAnEmptyText) {
  set("FAKE_FFMPEG_STDOUT_BYTES", "100000");
  EXPECT_EQ(kept(run_measurement_pass(settings_for("a.flac"))), kept_of(""));
}

TEST_F(MeasurementPass, DecodesIllFormedBytes) {
  set("FAKE_FFMPEG_STDERR_FILE", file("stderr", "name \xFF\xE0\x80 end\xE2\x82").string());
  EXPECT_EQ(run_measurement_pass(settings_for("a.flac")).last_lines,
            std::vector<std::string>{"name \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end\xEF\xBF\xBD"});
}

TEST_F(MeasurementPass, TheEndOfFfmpegIsNoFailure) {
  const std::string written = "input.flac: No such file or directory\n";
  set("FAKE_FFMPEG_STDERR_FILE", file("stderr", written).string());
  std::vector<FakeFfmpegEnding> endings{{"FAKE_FFMPEG_EXIT", "1"}, {"FAKE_FFMPEG_EXIT", "255"}};
  for (const FakeFfmpegEnding& ending : testing::platform_endings()) endings.push_back(ending);
  for (const FakeFfmpegEnding& ending : endings) {
    SCOPED_TRACE(std::string(ending.setting) + "=" + ending.value);
    ScopedVariable setting(ending.setting, std::string(ending.value));
    EXPECT_EQ(kept(run_measurement_pass(settings_for("a.flac"))), kept_of(written));
  }
}

TEST_F(MeasurementPass, AMissingFfmpegFailsToStartWithNotFound) {
  const fs::path empty = directory_ / "empty";
  fs::create_directory(empty);
  set("PATH", empty.string());
  try {
    (void)run_measurement_pass(settings_for("a.flac"));
    FAIL() << "the pass ran without an ffmpeg";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message(), "Failed to execute ffmpeg process: " + SystemError(2).structured());
    EXPECT_EQ(SystemError(2).category(), ErrorCategory::NotFound);
    // The report points into the code that starts ffmpeg, not into a helper that raises.
    const std::string_view function = error.location().function_name();
    EXPECT_NE(function.find("run_measurement_pass"), std::string_view::npos) << function;
  }
}

// ffmpeg writes both streams in turns; a pass that waited for the end of one pipe while the
// other filled would never return.
TEST_F(MeasurementPass, DrainsBothPipesAtOnce) {
  constexpr std::size_t size = 64 * 1024 * 1024;
  set("FAKE_FFMPEG_STDERR_BYTES", std::to_string(size));
  set("FAKE_FFMPEG_STDOUT_BYTES", std::to_string(size));
  EXPECT_EQ(kept(run_measurement_pass(settings_for("a.flac"))),
            kept_of(testing::typical_warning_lines(size)));
}

}  // namespace
}  // namespace gainscout
