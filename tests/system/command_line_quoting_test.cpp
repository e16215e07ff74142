#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/hex_bytes.hpp"
#include "support/windows_split.hpp"
#include "system/command_line_quoting.hpp"

namespace gainscout {
namespace {

using testing::split_windows_command_line;

std::vector<std::string> default_arguments_for(const std::string& input) {
  return {"-i",  input,  "-hide_banner",
          "-vn", "-af",  "loudnorm=I=-16:LRA=6:tp=-1:print_format=json",
          "-f",  "null", "-"};
}

TEST(BuildCommandLine, WritesTheFirstPassOfADefaultRun) {
  EXPECT_EQ(build_command_line("ffmpeg", default_arguments_for("My Song.flac")),
            u"\"ffmpeg\" -i \"My Song.flac\" -hide_banner -vn -af "
            u"loudnorm=I=-16:LRA=6:tp=-1:print_format=json -f null -");
}

TEST(BuildCommandLine, HoldsNoNulBeforeTheTerminator) {
  // The system call reads up to the first NUL: one inside would cut the command line short.
  const std::u16string line = build_command_line("ffmpeg", default_arguments_for("a"));
  EXPECT_EQ(line.find(u'\0'), std::u16string::npos);
}

struct QuotingCase {
  const char* argument;
  const char16_t* written;
};

using testing::hex;

void PrintTo(const QuotingCase& row, std::ostream* out) { *out << hex(row.argument); }

class QuotesOneArgument : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(QuotesOneArgument, AsTheChildSplitsIt) {
  const std::vector<std::string> arguments{GetParam().argument};
  EXPECT_EQ(build_command_line("ffmpeg", arguments),
            std::u16string(u"\"ffmpeg\" ") + GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    BuildCommandLine, QuotesOneArgument,
    ::testing::Values(
        // Quoting: only an empty word or one with a space or tab is enclosed.
        QuotingCase{"plain.flac", u"plain.flac"}, QuotingCase{"", u"\"\""},
        QuotingCase{"My Song.flac", u"\"My Song.flac\""},
        QuotingCase{"tab\there", u"\"tab\there\""}, QuotingCase{"-leading-dash", u"-leading-dash"},
        QuotingCase{"line\nend", u"line\nend"},
        // Backslashes matter only before a double quote or the closing quote.
        QuotingCase{"C:\\My Music\\", u"\"C:\\My Music\\\\\""},
        QuotingCase{"C:\\Music\\", u"C:\\Music\\"}, QuotingCase{"a\\\\b", u"a\\\\b"},
        QuotingCase{"ends in two \\\\", u"\"ends in two \\\\\\\\\""},
        // A double quote gets 2n+1 backslashes when n precede it.
        QuotingCase{"say \"hi\"", u"\"say \\\"hi\\\"\""}, QuotingCase{"\"", u"\\\""},
        QuotingCase{"a\\\"b", u"a\\\\\\\"b"}, QuotingCase{"a\\\\\"b", u"a\\\\\\\\\\\"b"},
        QuotingCase{"x \\\"", u"\"x \\\\\\\"\""},
        // UTF-8 becomes UTF-16, astral characters as surrogate pairs; U+FFFF is the last
        // character of one unit, U+10000 the first of two.
        QuotingCase{"M\xC3\xBCller \xE2\x82\xAC", u"\"M\u00FCller \u20AC\""},
        QuotingCase{"\xF0\x9D\x84\x9E", u"\U0001D11E"}, QuotingCase{"\xEF\xBF\xBF", u"\uFFFF"},
        QuotingCase{"\xF0\x90\x80\x80", u"\U00010000"}));

// Pieces of words, each in UTF-8 and in UTF-16, chosen to hit every rule of the splitter.
struct Piece {
  std::string utf8;
  std::u16string utf16;
};

const std::vector<Piece>& pieces() {
  static const std::vector<Piece> all{{"a", u"a"},
                                      {"-", u"-"},
                                      {" ", u" "},
                                      {"\t", u"\t"},
                                      {"\"", u"\""},
                                      {"\\", u"\\"},
                                      {"\\\\", u"\\\\"},
                                      {"\"\"", u"\"\""},
                                      {"\xC3\xA9", u"\u00E9"},
                                      {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"}};
  return all;
}

TEST(BuildCommandLine, EveryWordListSplitsBackIntoItsWords) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> word_count(0, 6);
  std::uniform_int_distribution<std::size_t> piece_count(0, 7);
  std::uniform_int_distribution<std::size_t> piece_index(0, pieces().size() - 1);
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::string> arguments;
    std::vector<std::u16string> expected{u"ffmpeg"};
    const std::size_t words = word_count(random);
    for (std::size_t word = 0; word < words; ++word) {
      std::string utf8;
      std::u16string utf16;
      const std::size_t count = piece_count(random);
      for (std::size_t piece = 0; piece < count; ++piece) {
        const Piece& chosen = pieces()[piece_index(random)];
        utf8 += chosen.utf8;
        utf16 += chosen.utf16;
      }
      arguments.push_back(utf8);
      expected.push_back(utf16);
    }
    const std::u16string line = build_command_line("ffmpeg", arguments);
    ASSERT_EQ(split_windows_command_line(line), expected) << "round " << round;
  }
}

// The splitter is the reference of the test above; these rows pin it to the documented rules.
TEST(WindowsSplitter, FollowsTheDocumentedRules) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> words;
  };
  const std::vector<Case> cases{
      {u"\"C:\\Program Files\\ffmpeg\" a", {u"C:\\Program Files\\ffmpeg", u"a"}},
      {u"prog \"a b\" c", {u"prog", u"a b", u"c"}},
      {u"prog a\\\\\\b", {u"prog", u"a\\\\\\b"}},
      {u"prog a\\\\\"b c\"", {u"prog", u"a\\b c"}},
      {u"prog a\\\\\\\"b", {u"prog", u"a\\\"b"}},
      {u"prog \"a\"\"b\"", {u"prog", u"a\"b"}},
      {u"prog \"\" \t x", {u"prog", u"", u"x"}},
      {u"prog", {u"prog"}},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(split_windows_command_line(row.line), row.words);
  }
}

}  // namespace
}  // namespace gainscout
