#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "text/character_properties.hpp"
#include "text/quoted_text.hpp"
#include "text/text_encoding.hpp"
#include "text/unicode_tables.hpp"

namespace gainscout {
namespace {

std::string utf8(char32_t code_point) {
  std::string text;
  append_utf8(text, code_point);
  return text;
}

TEST(ColumnWidth, FollowsTheCategoriesAndTheEastAsianWidth) {
  const struct {
    char32_t code_point;
    std::size_t columns;
  } cases[] = {
      {U'a', 1},
      {U'\t', 1},
      {U'\u007F', 1},
      {U'\u00E9', 1},
      {U'\uFFFD', 1},
      {U'\uE000', 1},  // private use: ambiguous width, one column
      {U'\u0378', 1},  // unassigned outside the wide blocks
      // Marks of every kind and format characters.
      {U'\u0301', 0},
      {U'\u0483', 0},
      {U'\u093F', 0},
      {U'\u20DD', 0},
      {U'\u00AD', 0},
      {U'\u200B', 0},
      {U'\u2060', 0},
      {U'\uFEFF', 0},
      {U'\uFE0F', 0},
      {U'\U000E0001', 0},
      // A mark in a wide block is still a mark.
      {U'\u302A', 0},
      // Wide and fullwidth: ideographs, kana, Hangul, fullwidth forms, emoji.
      {U'\u4E2D', 2},
      {U'\u30AB', 2},
      {U'\uD55C', 2},
      {U'\u3000', 2},
      {U'\uFF21', 2},
      {U'\U0001F600', 2},
      {U'\U0001F3B5', 2},
      {U'\U00020000', 2},
      {U'\U0002FFFD', 2},  // unassigned, but in a plane of ideographs
      {U'\U0001F321', 1},  // a pictograph that is not drawn wide
  };
  for (const auto& row : cases) {
    EXPECT_EQ(column_width(row.code_point), row.columns)
        << "U+" << std::hex << static_cast<unsigned>(row.code_point);
  }
}

// The help's layout and the quoted form read one table: what the quoted form escapes as a mark
// or a format character takes no column, and what prints keeps its width.
TEST(ColumnWidth, AgreesWithTheQuotedForm) {
  const struct {
    char32_t code_point;
    std::size_t columns;
    std::string quoted;
  } cases[] = {
      {U'\u0483', 0, R"("\u{483}")"},       {U'\u093F', 0, R"("\u{93f}")"},
      {U'\u2060', 0, R"("\u{2060}")"},      {U'\u200B', 0, R"("\u{200b}")"},
      {U'\u4E2D', 2, "\"\u4E2D\""},         {U'\uAC00', 2, "\"\uAC00\""},
      {U'\U0001F600', 2, "\"\U0001F600\""}, {U'\U0001F3FB', 2, "\"\U0001F3FB\""},
      {U'\u00E9', 1, "\"\u00E9\""},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(column_width(row.code_point), row.columns) << row.quoted;
    EXPECT_EQ(quoted(utf8(row.code_point)), row.quoted);
  }
}

TEST(ColumnWidth, EveryCharacterWithoutAColumnIsEscaped) {
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;  // no UTF-8 form
    if (column_width(code_point) != 0) continue;
    const std::string shown = quoted(utf8(code_point));
    ASSERT_EQ(shown.substr(0, 4), "\"\\u{")
        << "U+" << std::hex << static_cast<unsigned>(code_point);
  }
}

TEST(LetterClasses, FollowTheGeneralCategories) {
  const struct {
    char32_t code_point;
    bool letter_or_digit;
    bool mark;
  } cases[] = {
      // Letters and digits of any script, and other numbers.
      {U'a', true, false},
      {U'Z', true, false},
      {U'5', true, false},
      {U'\u00DF', true, false},
      {U'\u0416', true, false},
      {U'\u0915', true, false},
      {U'\u4E2D', true, false},
      {U'\u0663', true, false},
      {U'\u00B2', true, false},
      {U'\u2164', true, false},  // Roman numeral five
      // Marks.
      {U'\u0301', false, true},
      {U'\u093F', false, true},
      {U'\u20DD', false, true},
      // Neither: punctuation, symbols, spaces, controls, format characters, unassigned.
      {U'-', false, false},
      {U' ', false, false},
      {U'\u00D7', false, false},
      {U'\u2014', false, false},
      {U'\u20AC', false, false},
      {U'\u3000', false, false},
      {U'\uFFFD', false, false},
      {U'\u0000', false, false},
      {U'\u200D', false, false},
      {U'\u0378', false, false},
      {U'\U0001F600', false, false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(is_letter_or_digit(row.code_point), row.letter_or_digit)
        << "U+" << std::hex << static_cast<unsigned>(row.code_point);
    EXPECT_EQ(is_mark(row.code_point), row.mark)
        << "U+" << std::hex << static_cast<unsigned>(row.code_point);
  }
}

// The tables are the ranges that the lookups search: each starts at U+0000 and rises.
TEST(UnicodeTables, StartAtZeroAndRise) {
  const auto rising = [](const auto& runs) {
    for (std::size_t index = 1; index < std::size(runs); ++index) {
      if (!(runs[index - 1].first < runs[index].first)) return false;
    }
    return runs[0].first == 0;
  };
  EXPECT_TRUE(rising(unicode_tables::column_runs));
  EXPECT_TRUE(rising(unicode_tables::letter_runs));
  EXPECT_EQ(static_cast<unsigned>(unicode_tables::escape_bounds[0]), 0u);
  EXPECT_TRUE(std::is_sorted(std::begin(unicode_tables::escape_bounds),
                             std::end(unicode_tables::escape_bounds)));
}

}  // namespace
}  // namespace gainscout
