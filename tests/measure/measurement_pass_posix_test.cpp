// The measurement pass on POSIX against the fake ffmpeg: what the child inherits of descriptors,
// signal dispositions and the signal mask, a current directory that is gone, and pipes that
// outlive ffmpeg itself.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fake_ffmpeg_fixture.hpp"
#include "measure/measurement_pass.hpp"
#include "support/warning_lines.hpp"
#include "support/whole_text_tail.hpp"
#include "system/fatal_error.hpp"
#include "system/system_error.hpp"

namespace gainscout {

namespace testing {

std::vector<FakeFfmpegEnding> platform_endings() {
  return {{"FAKE_FFMPEG_SIGNAL", "9"}, {"FAKE_FFMPEG_SIGNAL", "11"}};
}

// The pipe's ends are close-on-exec, so no child gets them except as the descriptor 0 it
// inherits; the original input comes back when the holder goes.
struct StandardInputHolding::Saved {
  int input = -1;  // a copy of the original descriptor 0, or -1 when it was closed
  int writer = -1;
};

StandardInputHolding::StandardInputHolding(std::string_view bytes)
    : saved_(std::make_unique<Saved>()) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  // A few bytes fit the pipe, so the write neither blocks nor comes up short.
  if (::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write");
  }
  saved_->input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  saved_->writer = ends[1];
  ::dup2(ends[0], STDIN_FILENO);
  ::close(ends[0]);
}

StandardInputHolding::~StandardInputHolding() {
  if (saved_->input >= 0) {
    ::dup2(saved_->input, STDIN_FILENO);
    ::close(saved_->input);
  } else {
    ::close(STDIN_FILENO);
  }
  ::close(saved_->writer);
}

}  // namespace testing

namespace {

namespace fs = std::filesystem;

using testing::settings_for;

using MeasurementPass = testing::FakeFfmpegTest;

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

// The pipes end when the last process holding them lets go, not when ffmpeg itself ends.
TEST_F(MeasurementPass, ReadsUntilEveryHolderOfThePipesHasClosedThem) {
  set("FAKE_FFMPEG_STDERR_BYTES", "1000");
  set("FAKE_FFMPEG_GRANDCHILD", "300");
  EXPECT_EQ(testing::describe(run_measurement_pass(settings_for("a.flac"))),
            testing::describe(testing::whole_text_tail(testing::typical_warning_lines(1000) +
                                                       "grandchild: last line\n")));
}

}  // namespace
}  // namespace gainscout
