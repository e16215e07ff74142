#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <variant>
#include <vector>

#include "cli/help.hpp"
#include "measure/fake_ffmpeg_fixture.hpp"
#include "run.hpp"
#include "support/recording_output.hpp"
#include "system/fatal_error.hpp"

namespace gainscout {
namespace {

using testing::failing_output;
using testing::Recorder;

// Runs `answer` and returns its status with what it wrote to standard error.
struct Answered {
  int status;
  std::string error_output;
};

template <typename Answer>
Answered answered(Answer answer) {
  ::testing::internal::CaptureStderr();
  const int status = answer();
  return {status, ::testing::internal::GetCapturedStderr()};
}

std::string fatal_report_start(const std::string& message) {
  return "gainscout: fatal error in thread 'main': " + message + ", at src/run.cpp:";
}

// The fatal report of help or version output that cannot be written.
void expect_failed_write(const Answered& result) {
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.error_output.rfind(fatal_report_start("Error writing Error to stdout: " +
                                                         SystemError(EPIPE).structured()),
                                      0),
            0u)
      << result.error_output;
}

TEST(ShowHelp, WritesTheTextAndEndsWithStatusZero) {
  Recorder recorder;
  EXPECT_EQ(show_help("gainscout", recorder.output), 0);
  EXPECT_FALSE(recorder.output.flush());
  std::string written;
  for (const std::string& piece : recorder.writes) written += piece;
  EXPECT_EQ(written, render_help("gainscout"));
  EXPECT_EQ(written.find('\x1B'), std::string::npos);
}

TEST(ShowHelp, AFailedWriteIsFatal) {
  LineBufferedOutput output = failing_output();
  expect_failed_write(answered([&] { return show_help("gainscout", output); }));
}

TEST(ShowVersion, WritesTheLineInTwoStepsAndEndsWithStatusZero) {
  Recorder recorder;
  EXPECT_EQ(show_version("gainscout.exe", recorder.output), 0);
  EXPECT_FALSE(recorder.output.flush());
  EXPECT_EQ(recorder.writes, (std::vector<std::string>{"gainscout 0.1.0", "\n"}));
}

TEST(ShowVersion, AFailureOfTheLineEndIsFatal) {
  // The name and version wait in the buffer; only the line end reaches the system.
  LineBufferedOutput output = failing_output();
  expect_failed_write(answered([&] { return show_version("gainscout", output); }));
}

TEST(ShowVersion, AFailureOfTheNameAndVersionEndsWithStatusOne) {
  // A name too long for the buffer goes to the system at the first step.
  LineBufferedOutput output = failing_output();
  const std::string long_name = std::string(LineBufferedOutput::capacity, 'a') + " b";
  const Answered result = answered([&] { return show_version(long_name, output); });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error_output,
            "error: " + std::string(category_text(SystemError(EPIPE).category())) + "\n");
}

std::vector<ArgumentWord> command_line(const std::vector<ArgumentWord>& words) {
  std::vector<ArgumentWord> all{std::string("gainscout")};
  all.insert(all.end(), words.begin(), words.end());
  return all;
}

// The outcomes that end a run before anything is measured; none of them starts ffmpeg.
TEST(Run, EndsBeforeMeasuringWithTheStatusOfTheCommandLine) {
  const Answered rejected = answered([] { return run(command_line({"in.wav", "other.wav"})); });
  EXPECT_EQ(rejected.status, 1);
  EXPECT_EQ(rejected.error_output.rfind("error: Found argument 'other.wav'", 0), 0u)
      << rejected.error_output;

  const Answered not_unicode = answered([] {
    return run(command_line({"--foo", "in.wav", std::nullopt}));
  });
  EXPECT_EQ(not_unicode.status, 101);
  EXPECT_EQ(
      not_unicode.error_output.rfind(fatal_report_start("unexpected invalid UTF-8 code point"), 0),
      0u)
      << not_unicode.error_output;

  const Answered bad_target = answered([] { return run(command_line({"in.wav", "-i", "x"})); });
  EXPECT_EQ(bad_target.status, 101);
  EXPECT_EQ(bad_target.error_output.rfind(
                fatal_report_start("a required operation failed: TargetParseError { kind: "
                                   "Invalid }"),
                0),
            0u)
      << bad_target.error_output;
}

// An accepted command line measured with the fake ffmpeg replaying the 5.1 capture: the option
// string goes to the output it is given, not to whatever standard output is.
class AnswerAccepted : public testing::FakeFfmpegTest {
 protected:
  void SetUp() override {
    FakeFfmpegTest::SetUp();
    set("FAKE_FFMPEG_STDERR_FILE",
        std::string(GAINSCOUT_FIXTURES_DIR) + "/ffmpeg-stderr/ffmpeg-5.1-linux.stderr");
  }
};

TEST_F(AnswerAccepted, WritesTheOptionStringToTheOutputItIsGiven) {
  const std::string options =
      "-af loudnorm=linear=true:I=-16:LRA=6:TP=-1:measured_I=-21.75:measured_TP=-21.07:"
      "measured_LRA=0.00:measured_thresh=-31.75:offset=0.03:print_format=summary";
  Recorder recorder;
  CommandLineOutcome outcome = read_command_line(command_line({"in.wav"}));
  ::testing::internal::CaptureStdout();
  const Answered result = answered([&] { return answer(outcome, recorder.output); });
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(result.status, 0);
  // One write, at the flush that ends the answer: the string has no line end to flush it sooner.
  EXPECT_EQ(recorder.writes, std::vector<std::string>{options});
  EXPECT_EQ(result.error_output.rfind(
                "gainscout: warning: in.wav: loudnorm will normalize dynamically", 0),
            0u)
      << result.error_output;
}

TEST_F(AnswerAccepted, NobodyReadingTheOptionStringIsNoFailure) {
  LineBufferedOutput output = testing::broken_pipe_output();
  CommandLineOutcome outcome = read_command_line(command_line({"in.wav"}));
  const Answered result = answered([&] { return answer(outcome, output); });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error_output.find("fatal"), std::string::npos) << result.error_output;
}

TEST(Guarded, AnyExceptionEndsAsAFatalReportWithStatus101) {
  const Answered fatal =
      answered([] { return guarded([]() -> int { throw FatalError::plain("it broke"); }); });
  EXPECT_EQ(fatal.status, 101);
  EXPECT_EQ(fatal.error_output.rfind("gainscout: fatal error in thread 'main': it broke, at ", 0),
            0u)
      << fatal.error_output;

  // A fault of the program itself, such as reading the wrong alternative of a variant.
  const Answered fault = answered([] {
    return guarded([] {
      const std::variant<int, std::string> value(std::string("text"));
      return std::get<int>(value);
    });
  });
  EXPECT_EQ(fault.status, 101);
  EXPECT_EQ(fault.error_output.rfind(
                "gainscout: fatal error in thread 'main': a required operation failed: ", 0),
            0u)
      << fault.error_output;
  EXPECT_NE(fault.error_output.find(", at src/run.cpp:"), std::string::npos) << fault.error_output;
  EXPECT_EQ(guarded([] { return 7; }), 7);
}

}  // namespace
}  // namespace gainscout
