// The faults a user's machine produces, driven through the built program: each ends with the
// right status and a clear message, and never with half a result on standard output.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "fake_ffmpeg_on_path.hpp"

namespace gainscout {
namespace {

using testing::contents_of;
using testing::FakeFfmpeg;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::run_process;

using testing::default_options;
using testing::default_warning;
using testing::fixture;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Faults, FfmpegKilledWhileItWrites) {
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({"in.wav"}, "");
  options.environment["FAKE_FFMPEG_LINES_FILE"] =
      ffmpeg.file("lines", "size=N/A time=00:00:01.00\n");
  options.environment["FAKE_FFMPEG_STDERR_BYTES"] = "300000";
  options.environment["FAKE_FFMPEG_SIGNAL"] = std::to_string(SIGKILL);
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_EQ(result.out, "");
  // Its progress lines hold no report: they are read as one and fail there.
  EXPECT_TRUE(contains(
      result.err, "a required operation failed: Error(\"expected value\", line: 1, column: 1)"))
      << result.err;
}

TEST(Faults, AGrandchildHoldingThePipesIsWaitedFor) {
  // ffmpeg itself ends at once; what it left behind writes the report later. The pass reads
  // both pipes to their end, so the report is not lost.
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({"in.wav"}, "");
  options.environment["FAKE_FFMPEG_GRANDCHILD"] = "1000";
  options.environment["FAKE_FFMPEG_GRANDCHILD_STDERR_FILE"] = fixture("ffmpeg-5.1-linux.stderr");
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, default_options);
}

TEST(Faults, OutputThatIsNotUtf8BeforeTheReport) {
  FakeFfmpeg ffmpeg;
  const std::string written = "Input #0, wav, from \377\376.wav:\n\340\200\n" +
                              contents_of(fixture("ffmpeg-5.1-linux.stderr"));
  const ProcessResult result =
      run_process(ffmpeg.options({"in.wav"}, ffmpeg.file("stderr", written)));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, default_options);
}

TEST(Faults, ControlCharactersInFfmpegsLastLineDoNotReachTheTerminal) {
  FakeFfmpeg ffmpeg;
  ProcessOptions options =
      ffmpeg.options({"in.wav"}, ffmpeg.file("stderr", "in.wav: \033[31mbroken\007\n"));
  options.environment["FAKE_FFMPEG_EXIT"] = "1";
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_FALSE(contains(result.err, "\033")) << result.err;
  EXPECT_FALSE(contains(result.err, "\a")) << result.err;
  EXPECT_TRUE(contains(result.err, "broken")) << result.err;
}

// Seconds of work and a gigabyte through the pipe: the suite's name gives it the label "heavy"
// (tests/CMakeLists.txt), which the quick loop leaves out.
TEST(HeavyFaults, GigabytesOfWarningsBeforeTheReport) {
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({"in.wav"});
  options.environment["FAKE_FFMPEG_LINES_FILE"] =
      ffmpeg.file("lines", "[mp3float @ 0x55d0c0a3b2c0] Header missing\n");
  options.environment["FAKE_FFMPEG_STDERR_BYTES"] = "1073741824";
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, default_options);
}

TEST(Faults, TheWorkingDirectoryRemoved) {
  FakeFfmpeg ffmpeg;
  const std::filesystem::path gone = ffmpeg.directory() / "gone";
  std::filesystem::create_directories(gone);
  ProcessOptions options = ffmpeg.options({});
  options.program = "/bin/sh";
  options.arguments = {"sh", "-c", "cd \"$0\" && rmdir \"$0\" && exec \"$1\" in.wav", gone.string(),
                       GAINSCOUT_BINARY};
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(contains(result.err, "SystemError { code: 2, kind: NotFound")) << result.err;
  EXPECT_FALSE(ffmpeg.started());
}

TEST(Faults, StartedWithChildSignalsIgnored) {
  // An ignored SIGCHLD survives exec; left so, the kernel would reap ffmpeg by itself and the
  // wait would fail after a good run.
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({});
  options.program = "/bin/sh";
  options.arguments = {"sh", "-c", "trap '' CHLD && exec \"$0\" in.wav", GAINSCOUT_BINARY};
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, default_options);
}

#if !defined(GAINSCOUT_SANITIZED)
TEST(HeavyFaults, GigabytesOfWarningsNeedNoMoreMemoryThanALine) {
  // Only the last lines and the report are kept, so two gigabytes of warnings go through an
  // address space twenty times smaller than the text.
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({});
  options.environment["FAKE_FFMPEG_LINES_FILE"] =
      ffmpeg.file("lines", "[mp3float @ 0x55d0c0a3b2c0] Header missing\n");
  options.environment["FAKE_FFMPEG_STDERR_BYTES"] = "2147483648";
  options.program = "/bin/sh";
  options.arguments = {"sh", "-c", "ulimit -v 100000 && exec \"$0\" in.wav", GAINSCOUT_BINARY};
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, default_options);
  // Each of those lines is a frame that ffmpeg could not decode: one warning counts them all
  // (2 GiB of 43-byte lines; the last, cut short, holds no error), after the warnings about the
  // second pass.
  EXPECT_EQ(result.err, std::string(default_warning) +
                            "gainscout: warning: in.wav: ffmpeg reported " +
                            std::to_string(2147483648 / 43) +
                            " decoding errors; the measurement covers what it could decode: "
                            "\"[mp3float @ 0x55d0c0a3b2c0] Header missing\"\n");
}

TEST(Faults, MemoryExhaustedEndsAtOnceWithTheSize) {
  // The address space is capped below what ffmpeg's output needs: one line of 768 MiB, which is
  // held whole until it ends. Its growth fails, and the program says how much it asked for and
  // ends through abort, unflushed.
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({}, "");
  options.environment["FAKE_FFMPEG_LINES_FILE"] = ffmpeg.file("lines", std::string(1, '\0'));
  options.environment["FAKE_FFMPEG_STDERR_BYTES"] = "805306368";
  options.program = "/bin/sh";
  options.arguments = {"sh", "-c", "ulimit -v 400000 && exec \"$0\" in.wav", GAINSCOUT_BINARY};
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.signal, SIGABRT);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("memory allocation of ", 0), 0u) << result.err;
  EXPECT_TRUE(result.err.ends_with(" bytes failed")) << result.err;
}
#endif

}  // namespace
}  // namespace gainscout
