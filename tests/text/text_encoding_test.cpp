#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hex_bytes.hpp"
#include "support/utf8_block_cases.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

std::u16string to_utf16(std::string_view text) {
  std::u16string units(text.size(), u'\0');
  units.resize(utf8_to_utf16(text, units));
  return units;
}

TEST(ValidUtf8Length, StopsAtTheFirstIllFormedSequence) {
  const struct {
    std::string bytes;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"in.wav", 6},
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 18},
      {"ok\xFF", 2},
      {"\x80", 0},
      {"\xC0\xAF", 0},               // overlong
      {"a\xE0\x9F\xBF", 1},          // overlong, caught at the second byte
      {"ab\xED\xA0\x80", 2},         // an encoded surrogate
      {"\xF4\x90\x80\x80", 0},       // above U+10FFFF
      {"\xC3\xA9\xE2\x82", 2},       // cut off by the end
      {"\xE2\x82\xAC\xE2\x82z", 3},  // cut off by an ASCII byte
      {std::string("a\0b", 3), 3},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(valid_utf8_length(row.bytes), row.length) << testing::hex(row.bytes);
    EXPECT_EQ(is_valid_utf8(row.bytes), row.length == row.bytes.size()) << testing::hex(row.bytes);
  }
}

TEST(ValidUtf8Length, FindsFaultsAtTheEdgesOfItsBlocks) {
  for (const testing::Utf8BlockCase& row : testing::utf8_block_cases()) {
    EXPECT_EQ(valid_utf8_length(row.bytes), row.valid_length) << row.what;
    EXPECT_EQ(is_valid_utf8(row.bytes), row.valid_length == row.bytes.size()) << row.what;
  }
}

// One row per UTF-8 length, with the boundaries where the next length begins; U+FFFF and
// U+10000 are also where UTF-16 turns from one unit to a surrogate pair. Read both ways.
struct Encodings {
  std::u16string utf16;
  std::string utf8;
};

const std::vector<Encodings>& every_length_of_character() {
  static const std::vector<Encodings> rows{
      {u"", ""},
      {u"in.wav", "in.wav"},
      {u"\u007F\u0080", "\x7F\xC2\x80"},
      {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
      {u"\uD7FF\uE000\uFFFF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
      {u"Gr\u00FC\u00DFe \u97F3\u697D.flac",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE9\x9F\xB3\xE6\xA5\xBD.flac"},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {u"\U0001F3B5.mp3", "\xF0\x9F\x8E\xB5.mp3"},
  };
  return rows;
}

TEST(Utf16ToUtf8, ConvertsEveryLengthOfCharacter) {
  for (const Encodings& row : every_length_of_character()) {
    EXPECT_EQ(utf16_to_utf8(row.utf16), row.utf8) << testing::hex(row.utf8);
  }
}

TEST(Utf16ToUtf8, RejectsUnpairedSurrogates) {
  const std::u16string cases[] = {
      {u'\xD800'},                        // high surrogate at the end
      {u'a', u'\xD83C', u'b'},            // high surrogate before an ordinary unit
      {u'\xD83C', u'\xD83C', u'\xDFB5'},  // a high surrogate before a complete pair
      {u'\xDC00'},                        // low surrogate alone
      {u'\xDFB5', u'\xD83C'},             // the two halves in the wrong order
      {u'x', u'.', u'\xDBFF'},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(utf16_to_utf8(row), std::nullopt) << row.size();
  }
}

TEST(Utf8ToUtf16, ConvertsEveryLengthOfCharacter) {
  for (const Encodings& row : every_length_of_character()) {
    EXPECT_EQ(to_utf16(row.utf8), row.utf16) << testing::hex(row.utf8);
  }
}

TEST(Utf8ToUtf16, RoundTripsValidText) {
  const std::u16string text = u"-af loudnorm \u00E9\u97F3 \U0001F3B5 \U0010FFFF\r\n";
  const auto utf8 = utf16_to_utf8(text);
  ASSERT_TRUE(utf8);
  EXPECT_EQ(to_utf16(*utf8), text);
}

TEST(Utf8ToUtf16, ReplacesEachMaximalIllFormedSubpart) {
  const struct {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xE2\x82", u"a\uFFFD"},                          // cut off by the end
      {"\xE2\x82z", u"\uFFFDz"},                          // cut off by an ASCII byte
      {"\xE0\x80", u"\uFFFD\uFFFD"},                      // overlong: E0 needs A0 to BF next
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x8E", u"\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
      {"\x80\xBF", u"\uFFFD\uFFFD"},
      {"\xF0\x9F\x8E\xB5\xF0\x9F", u"\U0001F3B5\uFFFD"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(to_utf16(row.in), row.out) << ::testing::PrintToString(row.in);
  }
}

TEST(ConsoleChunkLength, TakesAllThatFits) {
  EXPECT_EQ(console_chunk_length(""), 0u);
  EXPECT_EQ(console_chunk_length(std::string(4096, 'x')), 4096u);
  EXPECT_EQ(console_chunk_length(std::string(4097, 'x')), 4096u);
}

TEST(ConsoleChunkLength, NeverCutsACharacter) {
  // A character of `length` bytes placed to begin at 4096 - offset: the piece ends before it
  // whenever the limit falls inside it.
  const std::string characters[] = {"\xC3\xA9", "\xE9\x9F\xB3", "\xF0\x9F\x8E\xB5"};
  for (const std::string& character : characters) {
    for (std::size_t offset = 0; offset <= 4; ++offset) {
      const std::string text = std::string(4096 - offset, 'a') + character + "tail";
      const std::size_t expected = offset == 0 || offset >= character.size() ? 4096 : 4096 - offset;
      EXPECT_EQ(console_chunk_length(text), expected)
          << character.size() << " bytes at 4096-" << offset;
    }
  }
}

TEST(ConsoleChunkLength, CutsBytesThatBelongToNoCharacterAtTheLimit) {
  // Continuation bytes with no first byte before them: no character to keep whole.
  const std::string text = std::string(4090, 'a') + std::string(10, '\x80');
  EXPECT_EQ(console_chunk_length(text), 4096u);
}

TEST(ConsoleChunkLength, PiecesOfALongTextAreEachValidAndJoinToTheWhole) {
  std::string text;
  for (int repeat = 0; repeat < 3000; ++repeat) text += "a\xC3\xA9\xE9\x9F\xB3\xF0\x9F\x8E\xB5";
  std::string joined;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t length = console_chunk_length(rest);
    ASSERT_GT(length, 0u);
    ASSERT_LE(length, console_chunk_limit);
    const std::string_view piece = rest.substr(0, length);
    EXPECT_EQ(to_utf16(piece).find(u'\uFFFD'), std::u16string::npos);
    joined += piece;
    rest.remove_prefix(length);
  }
  EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace gainscout
