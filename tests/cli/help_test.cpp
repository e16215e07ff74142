#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/help.hpp"

namespace gainscout {
namespace {

const std::string default_author = "gainscout contributors";

// The help text as the program prints it when invoked as gainscout, built with the default
// author line.
const std::string expected_help = R"help(gainscout 0.1.0
gainscout contributors
Helper for linear audio loudness normalization using ffmpeg's loudnorm filter.
Performs the loudness scanning pass of the given file and outputs the string
of desired loudnorm options to be included in ffmpeg arguments.

Designed to work using your shell's command substitution. Bash example:
    'ffmpeg -i input.mov -c:v copy -c:a libopus $(gainscout input.mov) normalized.mkv'
Windows CMD:
    'for /f "tokens=*" %i in ('gainscout input.mov') do ffmpeg -i input.mov -c:v copy -c:a libopus %i normalized.mkv'

USAGE:
    gainscout [OPTIONS] <INPUT>

FLAGS:
    -h, --help       Prints help information
    -V, --version    Prints version information

OPTIONS:
    -i, --i <I>        Integrated loudness target. Range is -70.0 - -5.0. Default value is -16.0 [default: -16.0]
    -l, --lra <LRA>    Loudness range target. Range is 1.0 - 20.0. Default value is 6.0 [default: 6.0]
    -t, --tp <TP>      Maximum true peak. Range is -9.0 - +0.0. Default value is -1.0 [default: -1.0]

ARGS:
    <INPUT>    Sets the input file to scan
)help";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Help, TextIsExact) { EXPECT_EQ(render_help("gainscout", default_author), expected_help); }

TEST(Help, InvocationNameShowsInTheUsageLineAndSpacesChangeTheHeader) {
  EXPECT_EQ(render_help("gainscout.exe", default_author),
            replaced(expected_help, "    gainscout [OPTIONS]", "    gainscout.exe [OPTIONS]"));
  EXPECT_EQ(render_help("loud scan.exe", default_author),
            replaced(replaced(expected_help, "gainscout 0.1.0", "loud-scan.exe 0.1.0"),
                     "    gainscout [OPTIONS]", "    loud scan.exe [OPTIONS]"));

  EXPECT_EQ(render_version("gainscout"), "gainscout 0.1.0\n");
  EXPECT_EQ(render_version("gainscout.exe"), "gainscout 0.1.0\n");
  EXPECT_EQ(render_version("loud scan.exe"), "loud-scan.exe 0.1.0\n");
  EXPECT_EQ(render_version(" a  b "), "-a--b- 0.1.0\n");
}

TEST(Help, ALongAuthorLineIsWrappedAtOneHundredTwentyColumns) {
  const std::string a100(100, 'a');
  const std::string b30(30, 'b');
  EXPECT_EQ(
      render_help("gainscout", a100 + " " + b30 + " c"),
      replaced(expected_help, "\n" + default_author + "\n", "\n" + a100 + "\n" + b30 + " c\n"));

  // A line of exactly 120 columns fits; a hyphen between letters is a place to break.
  const std::string a115(115, 'a');
  const std::string a120(120, 'a');
  EXPECT_EQ(render_help("gainscout", a115 + " x-ray-safe words\n" + a120 + "\n\nend"),
            replaced(expected_help, "\n" + default_author + "\n",
                     "\n" + a115 + " x-\nray-safe words\n" + a120 + "\n\nend\n"));
}

TEST(Wrapping, FillsGreedilyLineByLine) {
  struct Row {
    std::string text;
    std::size_t width;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"one two three", 13, "one two three"},
      {"one two three", 12, "one two\nthree"},
      {"one two three", 7, "one two\nthree"},
      {"one two three", 6, "one\ntwo\nthree"},
      // The spaces at a break are dropped, others stay; the indent of the first line stays.
      {"aaa    bbb", 5, "aaa\nbbb"},
      {"a  b ccc", 4, "a  b\nccc"},
      {"    indented words here", 12, "    indented\nwords here"},
      // Existing line breaks and empty lines stay; each line is filled on its own.
      {"one two\n\nthree four", 8, "one two\n\nthree\nfour"},
      {"one\n", 2, "one\n"},
      // Breaks after a hyphen between two letters or digits, the hyphen kept in front.
      {"loudness-range target", 12, "loudness-\nrange target"},
      {"from 20-30 dB", 8, "from 20-\n30 dB"},
      {"x-y-z", 2, "x-\ny-\nz"},
      {"Zo\xC3\xAB-Anne", 5, "Zo\xC3\xAB-\nAnne"},
      {"Zoe\xCC\x88-Anne", 5, "Zoe\xCC\x88-\nAnne"},    // a mark counts with its letter
      {"\xCE\xB1-\xCE\xB2", 2, "\xCE\xB1-\n\xCE\xB2"},  // Greek letters
      {"\xD9\xA3-\xD9\xA4", 2, "\xD9\xA3-\n\xD9\xA4"},  // Arabic-Indic digits
      // No break at other hyphens.
      {"is -5.0 dB", 6, "is\n-5.0\ndB"},
      {"a--b c", 4, "a--b\nc"},
      {"\xE2\x82\xAC-5 x", 2, "\xE2\x82\xAC-5\nx"},  // a symbol before the hyphen
      {"ab-\xCC\x81xy z", 3, "ab-\xCC\x81xy\nz"},    // the mark sits on the hyphen
      {"ab- cd", 3, "ab-\ncd"},
      // A word too long for any line stays whole.
      {"short averyverylongword end", 8, "short\naveryverylongword\nend"},
      // Widths are display columns, not bytes.
      {"\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9", 7, "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9"},
      {"\xE6\x97\xA5\xE6\x9C\xAC \xE6\x97\xA5\xE6\x9C\xAC", 8,
       "\xE6\x97\xA5\xE6\x9C\xAC\n\xE6\x97\xA5\xE6\x9C\xAC"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(wrap_text(row.text, row.width), row.expected)
        << "text: " << row.text << " width: " << row.width;
  }
}

TEST(Wrapping, DisplayWidth) {
  EXPECT_EQ(display_width(""), 0u);
  EXPECT_EQ(display_width("--lra <LRA>"), 11u);
  EXPECT_EQ(display_width("Zo\xC3\xAB"), 3u);                // precomposed e with diaeresis
  EXPECT_EQ(display_width("e\xCC\x81"), 1u);                 // e and a combining acute accent
  EXPECT_EQ(display_width("\xE6\x97\xA5\xE6\x9C\xAC"), 4u);  // two wide ideographs
  EXPECT_EQ(display_width("\xFF"), 1u);                      // a stray byte
  // Marks and format characters of any script take no column, as the quoted form escapes them.
  EXPECT_EQ(display_width("\xD0\xB0\xD2\x83"), 1u);          // Cyrillic a with titlo U+0483
  EXPECT_EQ(display_width("\xE0\xA4\x95\xE0\xA4\xBF"), 1u);  // Devanagari ka, vowel sign i
  EXPECT_EQ(display_width("a\xE2\x81\xA0z"), 2u);            // a word joiner U+2060 between
  EXPECT_EQ(display_width("\xF0\x9F\x98\x80!"), 3u);         // an emoji is two
}

TEST(Wrapping, LongOptionHelpContinuesAtTheHelpColumn) {
  // W = 11 as in the OPTIONS section: help at column 23, filled to 97 columns.
  std::string help;
  for (int word = 0; word < 25; ++word) {
    if (word > 0) help += ' ';
    help.append(8, 'w');
  }
  const std::string ten_words =
      "wwwwwwww wwwwwwww wwwwwwww wwwwwwww wwwwwwww wwwwwwww wwwwwwww wwwwwwww wwwwwwww wwwwwwww";
  const std::string continuation(23, ' ');
  EXPECT_EQ(render_help_row("-i, --i <I>", help, 23, 97),
            "    -i, --i <I>        " + ten_words + "\n" + continuation + ten_words + "\n" +
                continuation + "wwwwwwww wwwwwwww wwwwwwww wwwwwwww wwwwwwww");

  // Up to the fill width the help stays on the row's line.
  const std::string fits = std::string(90, 'x') + " yyyyyy";
  EXPECT_EQ(render_help_row("<INPUT>", fits, 15, 97), "    <INPUT>    " + fits);
  EXPECT_EQ(render_help_row("<INPUT>", fits + "z", 15, 97),
            "    <INPUT>    " + std::string(90, 'x') + "\n" + std::string(15, ' ') + "yyyyyyz");
}

}  // namespace
}  // namespace gainscout
