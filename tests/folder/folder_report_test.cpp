#include "folder/folder_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace gainscout {
namespace {

// One object a line, with the meter's figures as numbers: -inf and NaN, which JSON has no
// words for, as null; targets in their shortest text; each byte of a name that is not UTF-8 as
// a lone surrogate, which gives the byte back (Python's surrogateescape).
TEST(FolderReport, WritesOneLineOfJsonAFile) {
  ReportEntry entry;
  entry.input = "in/a \"b\"\n\xff\xc3(\xc3\xa9.mp3";
  entry.output = "out/a.mp3";
  entry.result = "off-target";
  ReportTrack normalized;
  normalized.stream = "0:0";
  normalized.language = "eng";
  normalized.title = "a\rb\tc\x01";
  normalized.codec = "mp3";
  normalized.input_i = -22.4;
  normalized.input_tp = -1.1;
  normalized.input_lra = 5.25;
  normalized.action = "normalized";
  normalized.mode = "dynamic";
  normalized.target_i = -16;
  normalized.target_lra = 6;
  normalized.target_tp = -2.85f;
  normalized.gain_db = 2.83;
  normalized.limiter_tp = -4;
  normalized.output_i = -16.7;
  normalized.output_tp = -0.8;
  normalized.measured = true;
  normalized.landing = "off-target";
  normalized.retries = 2;
  ReportTrack silent;
  silent.index = 1;
  silent.stream = "0:1";
  silent.codec = "mp3";
  silent.input_i = -std::numeric_limits<double>::infinity();
  silent.input_tp = std::nan("");
  silent.action = "copied";
  entry.tracks = {normalized, silent};
  entry.warnings = {"track 1 (eng): the meter gave no figures for it; it is copied unchanged"};
  EXPECT_EQ(
      render_report_line(entry),
      "{\"schema\":3,\"input\":\"in/a \\\"b\\\"\\n\\udcff\\udcc3(\xc3\xa9.mp3\","
      "\"output\":\"out/a.mp3\",\"result\":\"off-target\",\"reason\":\"\",\"warnings\":["
      "\"track 1 (eng): the meter gave no figures for it; it is copied unchanged\"],\"tracks\":["
      "{\"index\":0,\"stream\":\"0:0\",\"language\":\"eng\",\"title\":\"a\\rb\\tc\\u0001\","
      "\"codec\":\"mp3\","
      "\"input_i\":-22.4,\"input_tp\":-1.1,\"input_lra\":5.25,\"action\":\"normalized\","
      "\"mode\":\"dynamic\",\"target_i\":-16,\"target_lra\":6,\"target_tp\":-2.85,"
      "\"gain_db\":2.83,\"limiter_tp\":-4,\"output_i\":-16.7,\"output_tp\":-0.8,"
      "\"measured\":true,\"landing\":\"off-target\",\"retries\":2},"
      "{\"index\":1,\"stream\":\"0:1\",\"language\":\"\",\"title\":\"\",\"codec\":\"mp3\","
      "\"input_i\":null,\"input_tp\":null,\"input_lra\":null,\"action\":\"copied\","
      "\"mode\":\"\",\"target_i\":null,\"target_lra\":null,\"target_tp\":null,"
      "\"gain_db\":null,\"limiter_tp\":null,\"output_i\":null,\"output_tp\":null,"
      "\"measured\":false,\"landing\":\"\",\"retries\":0}]}\n");
}

// Where a standard limits the short-term loudness, a track gives both of its figures, the
// output's null where it has none (a check, a copy); elsewhere neither.
TEST(FolderReport, GivesTheShortTermLoudnessWhereEitherIsKnown) {
  ReportEntry entry;
  ReportTrack track;
  track.input_max_short_term = -17.5;
  entry.tracks = {track};
  EXPECT_NE(render_report_line(entry).find(
                R"("input_max_short_term":-17.5,"output_max_short_term":null)"),
            std::string::npos)
      << render_report_line(entry);
  entry.tracks[0].input_max_short_term.reset();
  EXPECT_EQ(render_report_line(entry).find("max_short_term"), std::string::npos);
}

}  // namespace
}  // namespace gainscout
