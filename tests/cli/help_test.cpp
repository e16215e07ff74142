#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/help.hpp"
#include "report/loudnorm_ranges.hpp"
#include "support/file_bytes.hpp"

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

// The help's LRA range is the fixed text of ffmpeg 4.1's loudnorm, while the warnings use the
// range that loudnorm has taken since ffmpeg 5: both as the README's options section says.
TEST(Help, KeepsTheFixedLraRangeWhileTheWarningsTakeLoudnormsOwn) {
  const std::string help = render_help("gainscout", default_author);
  EXPECT_NE(help.find("Loudness range target. Range is 1.0 - 20.0."), std::string::npos);
  EXPECT_EQ(lra_range.min, 1);
  EXPECT_EQ(lra_range.max, 50);
  const std::string text = testing::read_file_bytes(GAINSCOUT_SOURCE_DIR "/README.md");
  EXPECT_NE(text.find("range for `LRA`, 1.0 - 20.0, is loudnorm's of ffmpeg 4.1"),
            std::string::npos);
  EXPECT_NE(text.find("takes 1 to 50 since ffmpeg 5"), std::string::npos);
}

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
