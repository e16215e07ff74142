// The measurement pass against the fake ffmpeg, which the fixture puts first on PATH.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../support/environment.hpp"
#include "../support/fake_ffmpeg_record.hpp"
#include "fake_ffmpeg_fixture.hpp"
#include "../support/warning_lines.hpp"
#include "fatal_error.hpp"
#include "measure/first_pass.hpp"
#include "measure/measurement_pass.hpp"
#include "system_error.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#endif

namespace gainscout {
namespace {

namespace fs = std::filesystem;
using testing::FakeFfmpegRecord;
using testing::ScopedVariable;

using testing::settings_for;

class MeasurementPass : public testing::FakeFfmpegTest {};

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

TEST_F(MeasurementPass, RunsFfmpegInTheCurrentDirectoryWithNothingOnStandardInput) {
  const fs::path inside = directory_ / "music dir";
  fs::create_directory(inside);
  fs::current_path(inside);
  (void)run_measurement_pass(settings_for("a.flac"));
  EXPECT_EQ(record().directory, inside.string());
  EXPECT_EQ(record().input, "end of file");
}

#ifndef _WIN32
// Descriptors that this test program itself was given without close-on-exec pass on to every
// child it starts, whatever the pass does; only those may show up besides 0, 1 and 2.
std::set<int> descriptors_inherited_by_this_program() {
  std::set<int> inherited;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename().string());
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (descriptor > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0) inherited.insert(descriptor);
  }
  return inherited;
}

TEST_F(MeasurementPass, FfmpegGetsOnlyTheThreeStandardDescriptors) {
  std::set<int> expected = descriptors_inherited_by_this_program();
  expected.insert({0, 1, 2});
  (void)run_measurement_pass(settings_for("a.flac"));
  const std::vector<int> seen = record().descriptors;
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()), expected);
}

// The tool ignores SIGPIPE for itself; ffmpeg must not inherit that, nor a blocked signal.
TEST_F(MeasurementPass, FfmpegStartsWithDefaultSignalsAndAnEmptyMask) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved_action {};
  ::sigaction(SIGPIPE, &ignore, &saved_action);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  sigset_t saved_mask;
  ::sigprocmask(SIG_BLOCK, &block, &saved_mask);
  (void)run_measurement_pass(settings_for("a.flac"));
  ::sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  ::sigaction(SIGPIPE, &saved_action, nullptr);
  EXPECT_EQ(record().sigpipe, "default");
  EXPECT_EQ(record().blocked, std::vector<int>{});
}

TEST_F(MeasurementPass, ARemovedCurrentDirectoryIsAGenericFatalError) {
  const fs::path doomed = directory_ / "removed";
  fs::create_directory(doomed);
  fs::current_path(doomed);
  fs::remove(doomed);
  try {
    (void)run_measurement_pass(settings_for("a.flac"));
    FAIL() << "the pass went on without a directory";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message(), FatalError::generic(SystemError(ENOENT).structured()).message());
  }
  EXPECT_FALSE(fs::exists(record_path()));
}
#endif

TEST_F(MeasurementPass, ReturnsStandardErrorWholeAndDropsStandardOutput) {
  const std::string report =
      testing::typical_warning_lines(5000) + "\n{\n\t\"input_i\" : \"-21.75\"\n}\n";
  set("FAKE_FFMPEG_STDERR_FILE", file("stderr", report).string());
  set("FAKE_FFMPEG_STDOUT_FILE", file("stdout", "written to standard output\n").string());
  EXPECT_EQ(run_measurement_pass(settings_for("a.flac")), report);
}

TEST_F(MeasurementPass, AnEmptyStandardErrorGivesAnEmptyText) {
  set("FAKE_FFMPEG_STDOUT_BYTES", "100000");
  EXPECT_EQ(run_measurement_pass(settings_for("a.flac")), "");
}

TEST_F(MeasurementPass, DecodesIllFormedBytes) {
  set("FAKE_FFMPEG_STDERR_FILE", file("stderr", "name \xFF\xE0\x80 end\xE2\x82").string());
  EXPECT_EQ(run_measurement_pass(settings_for("a.flac")),
            "name \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end\xEF\xBF\xBD");
}

TEST_F(MeasurementPass, TheEndOfFfmpegIsNoFailure) {
  const std::string written = "input.flac: No such file or directory\n";
  set("FAKE_FFMPEG_STDERR_FILE", file("stderr", written).string());
  struct Ending {
    const char* variable;
    const char* value;
  };
#ifdef _WIN32
  // 0xC0000005: the code of a process that the system ended for an access violation.
  const std::vector<Ending> endings{
      {"FAKE_FFMPEG_EXIT", "1"}, {"FAKE_FFMPEG_EXIT", "255"}, {"FAKE_FFMPEG_EXIT", "3221225477"}};
#else
  const std::vector<Ending> endings{{"FAKE_FFMPEG_EXIT", "1"},
                                    {"FAKE_FFMPEG_EXIT", "255"},
                                    {"FAKE_FFMPEG_SIGNAL", "9"},
                                    {"FAKE_FFMPEG_SIGNAL", "11"}};
#endif
  for (const Ending& ending : endings) {
    SCOPED_TRACE(std::string(ending.variable) + "=" + ending.value);
    ScopedVariable setting(ending.variable, std::string(ending.value));
    EXPECT_EQ(run_measurement_pass(settings_for("a.flac")), written);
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
    EXPECT_NE(function.find("start_"), std::string_view::npos) << function;
  }
}

// ffmpeg writes both streams in turns; a pass that waited for the end of one pipe while the
// other filled would never return.
TEST_F(MeasurementPass, DrainsBothPipesAtOnce) {
  constexpr std::size_t size = 64 * 1024 * 1024;
  set("FAKE_FFMPEG_STDERR_BYTES", std::to_string(size));
  set("FAKE_FFMPEG_STDOUT_BYTES", std::to_string(size));
  const DiagnosticText text = run_measurement_pass(settings_for("a.flac"));
  ASSERT_EQ(text.size(), size);
  EXPECT_TRUE(text == testing::typical_warning_lines(size));
}

#ifndef _WIN32
// The pipes end when the last process holding them lets go, not when ffmpeg itself ends.
TEST_F(MeasurementPass, ReadsUntilEveryHolderOfThePipesHasClosedThem) {
  set("FAKE_FFMPEG_STDERR_BYTES", "1000");
  set("FAKE_FFMPEG_GRANDCHILD", "300");
  const DiagnosticText text = run_measurement_pass(settings_for("a.flac"));
  EXPECT_EQ(text, testing::typical_warning_lines(1000) + "grandchild: last line\n");
}
#endif

}  // namespace
}  // namespace gainscout
