#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/quoted_text.hpp"

namespace gainscout {
namespace {

using namespace std::string_literals;

struct Case {
  std::string text;
  std::string expected;
};

// gtest brings in <iomanip>, so this call also shows that std::quoted does not take it over.
void expect_quoted(const std::vector<Case>& rows) {
  for (const Case& row : rows) EXPECT_EQ(quoted(row.text), row.expected) << row.text;
}

TEST(Quoted, EscapesQuotesBackslashesAndLineEnds) {
  expect_quoted({
      {"", R"("")"},
      {"in.wav: No such file or directory", R"("in.wav: No such file or directory")"},
      {R"(a"b\c'd)", R"("a\"b\\c\'d")"},
      {"\t\r\n", R"("\t\r\n")"},
      {R"(\u{41})", R"("\\u{41}")"},
  });
}

TEST(Quoted, WritesCharactersThatDoNotPrintAsCodePoints) {
  expect_quoted({
      // Controls: the terminal never sees them.
      {"\0"s, R"("\u{0}")"},
      {"\x1b[31mred\x1b[0m", R"("\u{1b}[31mred\u{1b}[0m")"},
      {"\x7f", R"("\u{7f}")"},
      {"\u0085", R"("\u{85}")"},
      // Format characters, such as those that turn the direction of the text around.
      {"a\u202Eb", R"("a\u{202e}b")"},
      {"\uFEFF\u200D\u00AD", R"("\u{feff}\u{200d}\u{ad}")"},
      {"\u2028\u2029", R"("\u{2028}\u{2029}")"},
      // Private use, unassigned code points and non-characters.
      {"\uE000\u0378\uFFFF\U0010FFFF", R"("\u{e000}\u{378}\u{ffff}\u{10ffff}")"},
      // Combining marks of any script, nonspacing, spacing or enclosing.
      {"e\u0301", R"("e\u{301}")"},
      {"\u0915\u093F", "\"\u0915\\u{93f}\""},
      {"\u05E9\u05C1", "\"\u05E9\\u{5c1}\""},
      {"1\u20E3", R"("1\u{20e3}")"},
  });
}

TEST(Quoted, KeepsEveryOtherCharacter) {
  expect_quoted({
      {"Sinfonía №5 — 交響曲 😀", "\"Sinfonía №5 — 交響曲 😀\""},
      // Spaces other than the ASCII one print too.
      {"a\u00A0b\u3000c", "\"a\u00A0b\u3000c\""},
      {"\U0001F3FB\u0915", "\"\U0001F3FB\u0915\""},
      // Assigned in Unicode 15.0 (LIGHT BLUE HEART): the tables are from that version on.
      {"\U0001FA75", "\"\U0001FA75\""},
  });
}

TEST(Quoted, ShowsIllFormedBytesAsReplacementCharacters) {
  // One U+FFFD for each maximal ill-formed subpart, as ffmpeg's output is decoded.
  expect_quoted({
      {"a\xffz", "\"a\uFFFDz\""},
      {"\xe2\x82", "\"\uFFFD\""},
      {"\xc0\xaf", "\"\uFFFD\uFFFD\""},
      {"\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\""},
      {"\xf4\x90\x80\x80", "\"\uFFFD\uFFFD\uFFFD\uFFFD\""},
  });
}

// A name is shown as it is unless quoting keeps something from the terminal.
TEST(ShownName, QuotesOnlyWhatMustNotReachATerminal) {
  const std::vector<Case> rows{
      {"in.wav", "in.wav"},
      {"My Podcast #12 (final).flac", "My Podcast #12 (final).flac"},
      {"Don't \"stop\" C:\\music\\", "Don't \"stop\" C:\\music\\"},
      {"Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5.m4a",
       "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5.m4a"},
      {"", R"("")"},
      {"a\nb.wav", R"("a\nb.wav")"},
      {"\x1B[31mred.wav", R"("\u{1b}[31mred.wav")"},
      {"bad\xFF.wav", "\"bad\xEF\xBF\xBD.wav\""},
      {"it's\tthere", R"("it\'s\tthere")"},
  };
  for (const Case& row : rows) EXPECT_EQ(shown_name(row.text), row.expected) << row.text;
}

// Another program's line keeps its backslashes and quotes between the quotes around it; a line
// with a character that must not reach the terminal is quoted in full.
TEST(QuotedAsSaid, KeepsWhatPrintsAsItWasSaid) {
  const std::vector<Case> rows{
      {R"(..\Mixed\x.wav: Invalid data found when processing input)",
       R"("..\Mixed\x.wav: Invalid data found when processing input")"},
      {R"(Error opening "C:\a b")", R"("Error opening "C:\a b"")"},
      {"", R"("")"},
      {"C:\\a\tb", R"("C:\\a\tb")"},
  };
  for (const Case& row : rows) EXPECT_EQ(quoted_as_said(row.text), row.expected) << row.text;
}

}  // namespace
}  // namespace gainscout
