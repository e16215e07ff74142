#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/hex_bytes.hpp"
#include "support/utf8_block_cases.hpp"
#include "system/allocation.hpp"
#include "text/diagnostic_text.hpp"

namespace gainscout {
namespace {

constexpr const char* fffd = "\xEF\xBF\xBD";

std::string replacements(int count) {
  std::string text;
  for (int index = 0; index < count; ++index) text += fffd;
  return text;
}

// Appends rather than uses operator+, whose inlined insert GCC 12 misreads as an overlapping copy.
template <typename... Parts>
std::string join(const Parts&... parts) {
  std::string text;
  (text.append(parts), ...);
  return text;
}

struct DecodingCase {
  std::string bytes;
  std::string text;
};

using testing::hex;

void PrintTo(const DecodingCase& row, std::ostream* out) { *out << hex(row.bytes); }

class DecodesBytes : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(DecodesBytes, IntoTheExpectedText) {
  EXPECT_EQ(decode_diagnostic_text(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    DecodeDiagnosticText, DecodesBytes,
    ::testing::Values(
        // Valid text is unchanged, at every length of sequence and at the range ends.
        DecodingCase{"", ""}, DecodingCase{"Header missing\n", "Header missing\n"},
        DecodingCase{"\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF"},
        DecodingCase{"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
                     "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
        DecodingCase{"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        DecodingCase{std::string("a\0b", 3), std::string("a\0b", 3)},
        // Bytes that never start a character: one replacement each.
        DecodingCase{"\xFF", fffd}, DecodingCase{"a\x80z", join("a", fffd, "z")},
        DecodingCase{"\xC0\xAF", replacements(2)}, DecodingCase{"\xC1\xBF", replacements(2)},
        DecodingCase{"\xF5\x80", replacements(2)},
        // A character cut off by the end of the data: one replacement for what was taken.
        DecodingCase{"\xE2\x82", fffd}, DecodingCase{"\xC2", fffd},
        DecodingCase{"x\xF0\x9F\x8E", join("x", fffd)},
        // The narrowed second-byte ranges rule out overlong forms, surrogates and values
        // above U+10FFFF: the lead byte alone is replaced, then every stray continuation.
        DecodingCase{"\xE0\x80", replacements(2)}, DecodingCase{"\xE0\x9F\xBF", replacements(3)},
        DecodingCase{"\xED\xA0\x80", replacements(3)},
        DecodingCase{"\xF0\x8F\xBF\xBF", replacements(4)},
        DecodingCase{"\xF4\x90\x80\x80", replacements(4)},
        // A byte that does not fit is not swallowed: it starts the next character.
        DecodingCase{"\xE2\x82"
                     "A",
                     join(fffd, "A")},
        DecodingCase{"\xE1\x80\xE2\x82\xAC", join(fffd, "\xE2\x82\xAC")},
        // The Unicode Standard's own example of maximal subparts.
        DecodingCase{"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                     join("a", replacements(3), "b", fffd, "c", replacements(2), "d")}));

// The decoder copies what the UTF-8 scan found valid and decodes from there on.
TEST(DecodeDiagnosticText, ReplacesFaultsAtTheEdgesOfTheScanBlocks) {
  for (const testing::Utf8BlockCase& row : testing::utf8_block_cases()) {
    EXPECT_EQ(decode_diagnostic_text(row.bytes), row.decoded) << row.what;
  }
}

TEST(DecodeDiagnosticText, TakesValidTextOverWithoutACopy) {
  std::string bytes(100000, 'w');
  bytes += "\xE2\x82\xAC end\n";
  const char* storage = bytes.data();
  const std::uint64_t before = allocation_count();
  const std::string text = decode_diagnostic_text(std::move(bytes));
  EXPECT_EQ(allocation_count(), before);
  EXPECT_EQ(text.data(), storage);
  EXPECT_EQ(text.size(), 100000u + 8u);
}

// Whatever the bytes, the result is valid UTF-8 (decoding it again changes nothing), and the
// valid parts between the replacements are kept.
TEST(DecodeDiagnosticText, AnyBytesGiveValidText) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 12);
  for (int round = 0; round < 50000; ++round) {
    std::string bytes;
    const int size = length(random);
    for (int index = 0; index < size; ++index) bytes += static_cast<char>(byte(random));
    const std::string text = decode_diagnostic_text(bytes);
    ASSERT_EQ(decode_diagnostic_text(text), text) << "round " << round;
    const std::string valid = "ok \xC3\xA9";
    ASSERT_EQ(decode_diagnostic_text(join(valid, bytes, valid)), join(valid, text, valid));
  }
}

}  // namespace
}  // namespace gainscout
