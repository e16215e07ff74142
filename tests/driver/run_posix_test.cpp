// The built program, run as a user's shell runs it: statuses, what reaches each stream, and the
// streams that are closed, full or nobody's. ffmpeg is the fake one replaying a captured report,
// so these tests need no media.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fake_ffmpeg_on_path.hpp"
#include "support/subprocess.hpp"

namespace gainscout {
namespace {

using testing::FakeFfmpeg;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::run_process;
using testing::Stream;

using testing::default_options;
using testing::default_warning;

TEST(Run, PrintsTheOptionStringAloneWithoutLineEnd) {
  FakeFfmpeg ffmpeg;
  const ProcessResult result = run_process(ffmpeg.options({"in.wav"}));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, default_options);
  EXPECT_EQ(result.err, default_warning);
}

TEST(Run, AChildThatFailsDoesNotEndTheRunByItself) {
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({"in.wav"});
  options.environment["FAKE_FFMPEG_EXIT"] = "1";
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, default_options);
}

TEST(Run, TargetsOutsideTheAdvisedRangesPassUnchanged) {
  FakeFfmpeg ffmpeg;
  const ProcessResult result =
      run_process(ffmpeg.options({"-i", "10", "--tp=5", "-l", "0.1", "in.wav"}));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out.substr(0, 45), "-af loudnorm=linear=true:I=10:LRA=0.1:TP=5:me");
}

TEST(Run, ABadTargetEndsTheRunBeforeFfmpegStarts) {
  // I is empty (kind Empty) and TP is no number (kind Invalid): only the first is reported.
  FakeFfmpeg ffmpeg;
  const ProcessResult result = run_process(ffmpeg.options({"--i=", "--tp=loud", "in.wav"}));
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(": TargetParseError { kind: Empty }, at src/"), std::string::npos)
      << result.err;
  EXPECT_FALSE(ffmpeg.started());
}

// The fatal report with its location (file, line, column) replaced by "LOCATION".
std::string without_location(std::string report) {
  const std::size_t at = report.find(", at src/");
  const std::size_t end = report.find('\n', at);
  if (at != std::string::npos && end != std::string::npos) {
    report.replace(at + 5, end - at - 5, "LOCATION");
  }
  return report;
}

// When ffmpeg stops before loudnorm reports, what it said last is what the user needs: the
// report's first line stays as it was, and ffmpeg's last lines follow beneath it.
TEST(Run, WithoutAReportTheFatalReportShowsWhatFfmpegSaidLast) {
  const std::string hint =
      "note: for a stack trace, run the same command under gdb -ex 'catch throw' -ex run --args\n";
  std::string rejected_option;  // what ffmpeg 5.1 prints for -i 10: fourteen lines, no "}"
  for (int line = 1; line <= 6; ++line)
    rejected_option += "  Stream #0:0: line " + std::to_string(line) + "\n";
  rejected_option +=
      "[loudnorm @ 0x5637d75b3ec0] Value 10.000000 for parameter 'I' out of range [-70 - -5]\n"
      "[loudnorm @ 0x5637d75b3ec0] Error setting option I to value 10.\n"
      "\n"
      "[Parsed_loudnorm_0 @ 0x5637d75af900] Error applying options to the filter.\n"
      "Error reinitializing filters!\n"
      "Failed to inject frame into filter network: Numerical result out of range\n"
      "Error while processing the decoded data for stream #0:0\n"
      "Conversion failed!\r\n";
  struct Case {
    std::vector<std::string> words;
    std::string output;
    std::string report;
  };
  for (const Case& row : std::vector<Case>{
           // The cause in the user's words, then loudnorm's rejection before the rest.
           {{"-i", "10", "in.wav"},
            rejected_option,
            "gainscout: fatal error in thread 'main': a required operation failed: "
            "Error(\"expected value\", line: 1, column: 3), at LOCATION\n"
            "note: loudnorm takes I from -70 to -5, not 10: give -i (--i) a value in that range\n"
            "note: ffmpeg printed no loudness report; the line that says why, then how its output "
            "ended:\n"
            "    \"[loudnorm @ 0x5637d75b3ec0] Value 10.000000 for parameter \\'I\\' out of range "
            "[-70 - -5]\"\n"
            "    \"  Stream #0:0: line 6\"\n"
            "    \"[loudnorm @ 0x5637d75b3ec0] Error setting option I to value 10.\"\n"
            "    \"[Parsed_loudnorm_0 @ 0x5637d75af900] Error applying options to the filter.\"\n"
            "    \"Error reinitializing filters!\"\n"
            "    \"Failed to inject frame into filter network: Numerical result out of range\"\n"
            "    \"Error while processing the decoded data for stream #0:0\"\n"
            "    \"Conversion failed!\"\n" +
                hint},
           // Too short to hold a report: the first line quotes the only line, which is not
           // repeated beneath it.
           {{"in.wav"},
            "in.wav: \033[31mInvalid data\033[0m\n\n",
            "gainscout: fatal error in thread 'main': ffmpeg printed no loudness report; its last "
            "line was \"in.wav: \\u{1b}[31mInvalid data\\u{1b}[0m\", at LOCATION\n" +
                hint},
           {{"in.wav"},
            "\n \n",
            "gainscout: fatal error in thread 'main': ffmpeg printed no loudness report; it "
            "printed only blank lines, at LOCATION\n"
            "note: ffmpeg printed no loudness report, only blank lines\n" +
                hint},
           {{"in.wav"},
            "",
            "gainscout: fatal error in thread 'main': ffmpeg printed no loudness report; it "
            "printed nothing at all, at LOCATION\n"
            "note: ffmpeg printed no loudness report, and no other output either\n" +
                hint},
       }) {
    FakeFfmpeg ffmpeg;
    const ProcessResult result =
        run_process(ffmpeg.options(row.words, ffmpeg.file("stderr", row.output)));
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(without_location(result.err), row.report);
  }

  // A report that is there and malformed is shown as before, without ffmpeg's lines.
  FakeFfmpeg ffmpeg;
  std::string malformed(12, '\n');
  malformed += "{\n\t\"input_i\" : -21.75\n}\n";
  const ProcessResult result =
      run_process(ffmpeg.options({"in.wav"}, ffmpeg.file("stderr", malformed)));
  EXPECT_EQ(without_location(result.err),
            "gainscout: fatal error in thread 'main': a required operation failed: "
            "Error(\"invalid type: floating point `-21.75`, expected a string\", line: 11, "
            "column: 19), at LOCATION\n" +
                hint);
}

TEST(Run, TheFatalReportNamesTheMainThreadAndSaysWhatTheTargetTakes) {
  FakeFfmpeg ffmpeg;
  const ProcessResult result = run_process(ffmpeg.options({"-l", "x", "in.wav"}));
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_EQ(without_location(result.err),
            "gainscout: fatal error in thread 'main': a required operation failed: "
            "TargetParseError { kind: Invalid }, at LOCATION\n"
            "note: -l (--lra) takes a number such as 7 or 11, not \"x\"\n"
            "note: for a stack trace, run the same command under gdb -ex 'catch throw' -ex run "
            "--args\n");
}

TEST(Run, MissingFfmpegIsTheNotFoundError) {
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({"in.wav"});
  options.environment["PATH"] = (ffmpeg.directory() / "nothing-here").string();
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(
      result.err.find("Failed to execute ffmpeg process: SystemError { code: 2, kind: NotFound"),
      std::string::npos)
      << result.err;
  EXPECT_NE(
      result.err.find("\nnote: gainscout runs ffmpeg from the PATH, and no folder on it holds "
                      "one: install ffmpeg (on Debian and Ubuntu: sudo apt install ffmpeg)"),
      std::string::npos)
      << result.err;
}

TEST(Run, AWordThatIsNotUtf8IsAFatalError) {
  FakeFfmpeg ffmpeg;
  const ProcessResult result = run_process(ffmpeg.options({"caf\xe9.wav"}));
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("'main': unexpected invalid UTF-8 code point, at "), std::string::npos)
      << result.err;
  EXPECT_FALSE(ffmpeg.started());
}

TEST(Run, ARejectedCommandLineWritesOnlyToStandardError) {
  FakeFfmpeg ffmpeg;
  const ProcessResult result = run_process(ffmpeg.options({"-l", "-5", "in.wav"}));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "error: Found argument '-5' which wasn't expected, or isn't valid in this context\n"
            "\n"
            "USAGE:\n"
            "    gainscout <INPUT> --lra <LRA>\n"
            "\n"
            "For more information try --help\n");
  EXPECT_FALSE(ffmpeg.started());
}

TEST(Run, TheInvocationNameComesFromArgumentZero) {
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({});
  options.arguments[0] = "/opt/tools/loud scan";
  ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("\n    loud scan <INPUT> --i <I> --lra <LRA> --tp <TP>\n"),
            std::string::npos)
      << result.err;

  options.arguments = {"/opt/tools/loud scan", "-V"};
  result = run_process(options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "loud-scan 0.1.0\n");
}

// Argument zero only names the program: bytes there that are not UTF-8 give the fallback name,
// and the words after it are read as they would be under any name. A word there that is not
// UTF-8 is the fatal error; argument zero is not.
TEST(Run, AnInvocationNameThatIsNotUtf8OnlyLosesTheName) {
  const std::string usage_error =
      "error: Found argument '--bogus' which wasn't expected, or isn't valid in this context\n"
      "\n"
      "USAGE:\n"
      "    gainscout [OPTIONS] <INPUT>\n"
      "\n"
      "For more information try --help\n";
  const struct {
    std::vector<std::string> words;
    int status;
    std::string out;
    std::string err;
  } rows[] = {
      {{"--bogus", "in.wav"}, 1, "", usage_error},
      {{"-V"}, 0, "gainscout 0.1.0\n", ""},
      {{"in.wav"}, 0, default_options, default_warning},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.words.front());
    FakeFfmpeg ffmpeg;
    ProcessOptions options = ffmpeg.options(row.words);
    options.arguments[0] = "/opt/gain\xFFscout";
    const ProcessResult result = run_process(options);
    EXPECT_EQ(result.exit_status, row.status);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
  }
}

// How each way of losing standard output ends a run, a help request and a version request.
struct LostOutputCase {
  const char* name;
  Stream out;
  std::vector<std::string> words;
  int status;
  const char* error_part;  // a piece of standard error, or "" for an empty one
};

void PrintTo(const LostOutputCase& row, std::ostream* out) { *out << row.name; }

class LostOutput : public ::testing::TestWithParam<LostOutputCase> {};

TEST_P(LostOutput, EndsWithTheRightStatusAndMessage) {
  const LostOutputCase& row = GetParam();
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options(row.words);
  options.out = row.out;
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, row.status);
  EXPECT_EQ(result.signal, 0);
  if (*row.error_part == '\0') {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(row.error_part), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LostOutput,
    ::testing::Values(
        // The option string reaches the system only at the final flush. A full device there
        // would lose the run's whole result, so it fails the run; nobody reading does not.
        LostOutputCase{
            "run_full",
            Stream::Full,
            {"in.wav"},
            101,
            "'main': failed printing to stdout: No space left on device (os error 28), at "},
        // The warning of the captured steady tone goes to standard error all the same.
        LostOutputCase{"run_reader_gone", Stream::ReaderGone, {"in.wav"}, 0, default_warning},
        LostOutputCase{"run_closed", Stream::Closed, {"in.wav"}, 0, default_warning},
        LostOutputCase{
            "help_full",
            Stream::Full,
            {"-h"},
            101,
            "'main': Error writing Error to stdout: SystemError { code: 28, kind: Other, "
            "message: \"No space left on device\" }, at "},
        LostOutputCase{"help_reader_gone",
                       Stream::ReaderGone,
                       {"--help"},
                       101,
                       "Error writing Error to stdout: SystemError { code: 32, kind: BrokenPipe"},
        LostOutputCase{"help_closed", Stream::Closed, {"-h"}, 0, ""},
        LostOutputCase{"version_full",
                       Stream::Full,
                       {"-V"},
                       101,
                       "Error writing Error to stdout: SystemError { code: 28"},
        LostOutputCase{"version_closed", Stream::Closed, {"--version"}, 0, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// The descriptors above 2 that this test program hands to every child it starts: those it was
// given itself without close-on-exec.
std::set<int> descriptors_handed_on() {
  std::set<int> handed_on;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename().string());
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (descriptor > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0) handed_on.insert(descriptor);
  }
  return handed_on;
}

// Whatever descriptors gainscout was started with are its caller's business; what it opens
// itself for the pass (the null device, the two pipes) must not reach ffmpeg. Started with
// nothing above 2, its first own descriptor is 3; started with a 3 open, as by a shell's
// `3</dev/null`, it is 4.
TEST(Run, FfmpegGetsNoDescriptorOfTheProgramsOwn) {
  const struct {
    const char* redirection;
    bool three_given;
  } rows[] = {{"3<&-", false}, {"3</dev/null", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.redirection);
    FakeFfmpeg ffmpeg;
    ProcessOptions options = ffmpeg.options({});
    options.program = "/bin/sh";
    options.arguments = {"sh", "-c", std::string("exec \"$0\" in.wav ") + row.redirection,
                         GAINSCOUT_BINARY};
    std::set<int> given = descriptors_handed_on();
    if (row.three_given) {
      given.insert(3);
    } else {
      given.erase(3);
    }
    const ProcessResult result = run_process(options);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, default_options);
    std::set<int> not_given;
    for (const int descriptor : ffmpeg.record().descriptors) {
      if (given.count(descriptor) == 0) not_given.insert(descriptor);
    }
    EXPECT_EQ(not_given, (std::set<int>{0, 1, 2}));
  }
}

TEST(Run, WithoutStandardErrorAFatalErrorStillEndsWith101) {
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({"-i", "x", "in.wav"});
  options.err = Stream::Closed;
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_EQ(result.out, "");
}

TEST(Run, WithoutStandardErrorANormalRunStillPrintsItsResult) {
  FakeFfmpeg ffmpeg;
  ProcessOptions options = ffmpeg.options({"in.wav"});
  options.err = Stream::Closed;
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, default_options);
}

}  // namespace
}  // namespace gainscout
