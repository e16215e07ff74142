#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captures.hpp"
#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"
#include "support/text_tail.hpp"

namespace gainscout {
namespace {

// ffmpeg's report for a five-second tone, as every captured version prints it.
const std::vector<std::string> report_lines{
    "{",
    "\t\"input_i\" : \"-21.75\",",
    "\t\"input_tp\" : \"-21.07\",",
    "\t\"input_lra\" : \"0.00\",",
    "\t\"input_thresh\" : \"-31.75\",",
    "\t\"output_i\" : \"-16.03\",",
    "\t\"output_tp\" : \"-15.28\",",
    "\t\"output_lra\" : \"0.00\",",
    "\t\"output_thresh\" : \"-26.03\",",
    "\t\"normalization_type\" : \"dynamic\",",
    "\t\"target_offset\" : \"0.03\"",
    "}",
};

std::string joined(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

const std::string report = [] {
  std::string text = joined(report_lines, "\n");
  text.pop_back();
  return text;
}();

const std::string before_report =
    "Input #0, wav, from 'tone.wav':\n"
    "  Duration: 00:00:05.00, bitrate: 768 kb/s\n"
    "[Parsed_loudnorm_0 @ 0x557884164f40] \n";

std::string failure_of(const std::string& diagnostic) {
  auto cut = cut_report_text(testing::tail_of_text(diagnostic));
  if (cut) return "no failure, cut " + cut.value();
  return cut.error().message;
}

// The report text cut from the diagnostic text; a text that has none shows its message instead.
std::string report_of(const std::string& diagnostic) {
  auto cut = cut_report_text(testing::tail_of_text(diagnostic));
  if (!cut) return "no report: " + cut.error().message;
  return cut.value();
}

void expect_loudness_of_tone(const std::string& report_text, const std::string& name) {
  auto loudness = parse_loudness(report_text);
  ASSERT_TRUE(loudness) << name << ": " << loudness.error().display();
  EXPECT_EQ(loudness.value().input_i, "-21.75") << name;
  EXPECT_EQ(loudness.value().input_tp, "-21.07") << name;
  EXPECT_EQ(loudness.value().input_lra, "0.00") << name;
  EXPECT_EQ(loudness.value().input_thresh, "-31.75") << name;
  EXPECT_EQ(loudness.value().target_offset, "0.03") << name;
}

TEST(CutReportText, ReadsTheCapturesOfEveryFfmpegVersion) {
  for (const char* name : capture_names) {
    const std::string diagnostic = read_capture(name);
    ASSERT_FALSE(diagnostic.empty()) << name;
    const std::string cut = report_of(diagnostic);
    EXPECT_EQ(cut, report) << name;
    expect_loudness_of_tone(cut, name);
  }
}

TEST(CutReportText, LineEndsAndTheFinalLineFeedDoNotMatter) {
  const std::string crlf = joined(report_lines, "\r\n");
  for (const std::string& diagnostic : {
           before_report + report,
           before_report + report + "\n",
           joined({"Input #0", "  Duration: 00:00:05.00", "[Parsed_loudnorm_0 @ 0x1]"}, "\r\n") +
               crlf,
           crlf.substr(0, crlf.size() - 2),
           // Only the report, and line ends mixed.
           report,
           "{\r\n" + report.substr(2),
       }) {
    EXPECT_EQ(report_of(diagnostic), report) << diagnostic;
  }
}

TEST(CutReportText, AnchorsAtTheLastClosingBraceLine) {
  const std::string after_report =
      "[out#0/null @ 0x55eaced3c700] video:0KiB audio:3750KiB subtitle:0KiB other streams:0KiB\n"
      "size=N/A time=00:00:05.00 bitrate=N/A speed=26.7x    \n";
  for (const std::string& diagnostic : {
           // The layout of ffmpeg 7.
           before_report + report + "\n" + after_report,
           // A blank line after the report no longer pushes its first line out of the cut.
           before_report + report + "\n\n",
           before_report + report + "\r\n\r\n  \r\n",
           // An earlier line that is exactly "}" does not count; the last one does.
           "}\n}\n" + before_report + report + "\n" + after_report,
       }) {
    const std::string cut = report_of(diagnostic);
    EXPECT_EQ(cut, report) << diagnostic;
    expect_loudness_of_tone(cut, diagnostic);
  }
}

TEST(CutReportText, WithoutAClosingBraceLineTakesTheLastTwelveLines) {
  std::vector<std::string> lines = report_lines;
  // Two carriage returns: only one belongs to the line end, so the line is not exactly "}".
  lines.back() = "}\r";
  EXPECT_EQ(report_of(before_report + joined(lines, "\r\n")),
            report.substr(0, report.size() - 1) + "}\r");
  lines.back() = "} ";
  EXPECT_EQ(report_of(before_report + joined(lines, "\n")),
            report.substr(0, report.size() - 1) + "} ");
  expect_loudness_of_tone(report_of(before_report + joined(lines, "\n")), "} ");

  // ffmpeg's long failure output is cut like a report and fails in the reader, at its first
  // line.
  std::vector<std::string> failure;
  for (int i = 1; i <= 14; ++i) failure.push_back("  Stream #0:" + std::to_string(i));
  const std::string cut = report_of(joined(failure, "\n"));
  EXPECT_EQ(cut.substr(0, 14), "  Stream #0:3\n");
  EXPECT_EQ(parse_loudness(cut).error().display(),
            R"(Error("expected value", line: 1, column: 3))");

  // Empty lines inside the text are lines; a carriage return inside a line stays in it.
  EXPECT_EQ(report_of("a\n\n\n\n\n\n\n\n\n\n\nx\ry\r\n\n"), "\n\n\n\n\n\n\n\n\n\nx\ry\n");
}

TEST(CutReportText, TooShortOutputSaysWhatFfmpegPrinted) {
  const std::vector<std::string> startup{"ffmpeg version 7.1",
                                         "  built with gcc 14",
                                         "  configuration: --enable-gpl",
                                         "  libavutil      59. 39.100",
                                         "  libavcodec     61. 19.100",
                                         "  libavformat    61.  7.100",
                                         "  libavdevice    61.  3.100",
                                         "  libavfilter    10.  4.100",
                                         "  libswscale      8.  3.100",
                                         "  libswresample   5.  3.100",
                                         "in.wav: No such file or directory"};
  const std::string eleven_lines = joined(startup, "\r\n");
  const std::string no_report = "ffmpeg printed no loudness report; ";
  struct Case {
    std::string diagnostic;
    std::string message;
  };
  for (const Case& row : std::vector<Case>{
           {"", no_report + "it printed nothing at all"},
           {"\n \n\t\r\n", no_report + "it printed only blank lines"},
           {"in.wav: No such file or directory\n",
            no_report + R"(its last line was "in.wav: No such file or directory")"},
           {eleven_lines, no_report + R"(its last line was "in.wav: No such file or directory")"},
           // Blank lines at the end are passed over; the line is shown in quoted form.
           {"Error opening input: \x1b[31mInvalid data\x1b[0m\n\n  \n",
            no_report +
                R"(its last line was "Error opening input: \u{1b}[31mInvalid data\u{1b}[0m")"},
           // Fewer than twelve lines up to the last "}" are too few, however many follow it.
           {joined({"a", "}", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, "\n"),
            no_report + R"(its last line was "l")"},
       }) {
    EXPECT_EQ(failure_of(row.diagnostic), row.message) << row.diagnostic;
  }
  // Twelve lines are enough.
  EXPECT_EQ(report_of(eleven_lines + "}"), joined(startup, "\n") + "}");
}

}  // namespace
}  // namespace gainscout
