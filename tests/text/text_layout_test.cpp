#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_layout.hpp"

namespace gainscout {
namespace {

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

// A help text fitted to a console's 80 columns: each long line gives its last words to the
// next line of its block, at the block's hanging indent, or to a line of its own; blocks,
// columns and lines that fit stay as they are.
TEST(Wrapping, FitsAHelpTextToColumns) {
  struct Row {
    const char* what;
    std::string text;
    std::size_t width;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"fits", "one two\n\n  three\n", 10, "one two\n\n  three\n"},
      {"a paragraph", "one two three\nfour five\n\nsix", 10, "one two\nthree four\nfive\n\nsix"},
      {"an option's column", "  -j N  one two three\n        four\n  -k    five", 18,
       "  -j N  one two\n        three four\n  -k    five"},
      {"a numbered item", "  2. one two three\n     four\n  3. five", 15,
       "  2. one two\n     three four\n  3. five"},
      {"a block's last line", "  one two three\nfour", 10, "  one two\n  three\nfour"},
      {"a word too long", "  abcdefghijklmn", 10, "  abcdefghijklmn"},
      {"wide characters count as two", "\u00e9\u00e9 \u4e00\u4e00\u4e00 x", 10,
       "\u00e9\u00e9 \u4e00\u4e00\u4e00\nx"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(fit_to_columns(row.text, row.width), row.expected) << row.what;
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

}  // namespace
}  // namespace gainscout
