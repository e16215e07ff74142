#include "values/target_value.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exact_number.hpp"
#include "system/allocation.hpp"

namespace gainscout {
namespace {

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string written(float value) {
  std::string out;
  format_target(value, out);
  return out;
}

std::string written64(double value) {
  std::string out;
  format_binary64(value, out);
  return out;
}

std::string repeat(char c, std::size_t count) { return std::string(count, c); }

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float largest = std::numeric_limits<float>::max();
constexpr float smallest = std::numeric_limits<float>::denorm_min();

struct Conversion {
  std::string text;
  float value;  // compared bit for bit, so the sign of a zero counts
  std::string written;
};

void expect_conversions(const std::vector<Conversion>& cases) {
  for (const Conversion& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const auto parsed = parse_target(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(bits(parsed.value()), bits(c.value))
        << std::hexfloat << parsed.value() << " instead of " << c.value;
    EXPECT_EQ(written(parsed.value()), c.written);
  }
}

void expect_failures(const std::vector<std::string>& texts, TargetParseErrorKind kind) {
  for (const std::string& text : texts) {
    SCOPED_TRACE("text \"" + text + "\"");
    const auto parsed = parse_target(text);
    ASSERT_FALSE(parsed.has_value()) << parsed.value();
    EXPECT_EQ(parsed.error().kind, kind);
  }
}

TEST(ParseTarget, WorkedExamples) {
  expect_conversions({
      {"-16.0", -16.0f, "-16"},
      {"6.0", 6.0f, "6"},
      {"-1.0", -1.0f, "-1"},
      {"0.1", 0.1f, "0.1"},
      {"-23.55", -23.55f, "-23.55"},
      {"1e3", 1000.0f, "1000"},
      {"+5", 5.0f, "5"},
      {"5.", 5.0f, "5"},
      {".5", 0.5f, "0.5"},
      {"-0", -0.0f, "0"},
      {"1e-7", 1e-7f, "0.0000001"},
      {"1e20", 1e20f, "100000000000000000000"},
      {"3.4e38", 3.4e38f, "340000000000000000000000000000000000000"},
      {"1e39", infinity, "inf"},
      {"-1e39", -infinity, "-inf"},
      {"1e-50", 0.0f, "0"},
      {"1e-45", smallest, "0.000000000000000000000000000000000000000000001"},
      {"16777217", 16777216.0f, "16777216"},
      {"123456789", 123456792.0f, "123456790"},
      {"4294967296", 4294967296.0f, "4294967300"},
      {"1048576.25", 1048576.25f, "1048576.3"},
      {"0e100000000000000000", 0.0f, "0"},
  });
}

// The sign is taken once and applied last, as a bit, so that zeros keep it; a sign alone is no
// number, and only the empty text is Empty. The two words are exact and case-sensitive.
TEST(ParseTarget, SignsZerosAndSpecialWords) {
  expect_conversions({
      {"+0.0", 0.0f, "0"},
      {"00.00", 0.0f, "0"},
      {"-0.", -0.0f, "0"},
      {"inf", infinity, "inf"},
      {"+inf", infinity, "inf"},
      {"-inf", -infinity, "-inf"},
  });
  expect_failures({""}, TargetParseErrorKind::Empty);
  expect_failures({"+", "-", "++1", "+-1", "--1", "--inf", "+-NaN"}, TargetParseErrorKind::Invalid);
  expect_failures({"Inf", "INF", "infinity", "+infinity", "nan", "NAN", "nan(1)", "-nan", "inf ",
                   " inf", "NaN0", "in", "Na"},
                  TargetParseErrorKind::Invalid);
}

TEST(ParseTarget, NaNKeepsItsSign) {
  for (const char* text : {"NaN", "+NaN", "-NaN"}) {
    SCOPED_TRACE(text);
    const auto parsed = parse_target(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(std::isnan(parsed.value()));
    EXPECT_EQ(std::signbit(parsed.value()), text[0] == '-');
    EXPECT_EQ(written(parsed.value()), "NaN");
  }
}

TEST(ParseTarget, Grammar) {
  expect_conversions({
      {"5", 5.0f, "5"},
      {"5.", 5.0f, "5"},
      {".5", 0.5f, "0.5"},
      {"5.25", 5.25f, "5.25"},
      {"007", 7.0f, "7"},
      {"1e3", 1000.0f, "1000"},
      {"1E+3", 1000.0f, "1000"},
      {"1.5E+3", 1500.0f, "1500"},
      {"2.5e-3", 2.5e-3f, "0.0025"},
      {".5e1", 5.0f, "5"},
      {"5.e1", 50.0f, "50"},
      {"1e0005", 100000.0f, "100000"},
      {"-.5E-0", -0.5f, "-0.5"},
      {"000000000000000000000000000000000000000000000000000.5", 0.5f, "0.5"},
      {"0.5000000000000000000000000000000000000000000000000000", 0.5f, "0.5"},
      {"123" + repeat('0', 35) + "e-37", 1.23f, "1.23"},
      {"0." + repeat('0', 50) + "123e50", 0.123f, "0.123"},
  });
  // Pieces missing, repeated or out of place.
  expect_failures({".", "e5", ".e5", "e", "E1", "-e1", "1e", "1e+", "1e-", "1.e", "1e5.5", "1e5e5",
                   "1.2.3", "1..", "..1"},
                  TargetParseErrorKind::Invalid);
  // Anything else before, inside or after the number: blanks, separators, suffixes, a NUL.
  expect_failures({" 1", " -16", "-16 ", "\t1", "1\n", "1,5", "1_000", "0x10", "-16.0dB", "1f",
                   std::string("1\0", 2)},
                  TargetParseErrorKind::Invalid);
  // Look-alikes from outside ASCII: ARABIC-INDIC DIGIT ONE, FULLWIDTH DIGIT ONE, MINUS SIGN, and a
  // trailing NO-BREAK SPACE.
  expect_failures({"\u0661", "\uFF11", "\u221216", "1\u00A0"}, TargetParseErrorKind::Invalid);
}

// The nearest value with ties to the even significand, at the two ends of the range as well.
// The midpoints are written out exactly by the test's own big-number arithmetic.
TEST(ParseTarget, Rounding) {
  using exact::exact_decimal;
  const std::string overflow_midpoint = exact_decimal((1u << 25) - 1, 103);  // 2^128 - 2^103
  const std::string underflow_midpoint = exact_decimal(1, -150);             // 2^-150
  ASSERT_EQ(overflow_midpoint, "340282356779733661637539395458142568448");
  expect_conversions({
      // 2^24 + 1 and 2^24 + 3 are halfway between two neighbours.
      {"16777217", 16777216.0f, "16777216"},
      {"16777219", 16777220.0f, "16777220"},
      {"16777217." + repeat('0', 60) + "1", 16777218.0f, "16777218"},
      {"16777216." + repeat('9', 60), 16777216.0f, "16777216"},
      {"340282356779733661637539395458142568447", largest,
       "340282350000000000000000000000000000000"},
      {overflow_midpoint, infinity, "inf"},
      {overflow_midpoint + ".0", infinity, "inf"},
      {"340282356779733661637539395458142568447." + repeat('9', 100), largest,
       "340282350000000000000000000000000000000"},
      {"3.40282356779733661637539395458142568448e38", infinity, "inf"},
      {"3.4028235677973366163753939545814256844799e38", largest,
       "340282350000000000000000000000000000000"},
      {"1e40", infinity, "inf"},
      {"1e41", infinity, "inf"},
      // 2^-150 exactly (half the smallest subnormal) goes to zero, anything above it to 2^-149.
      {underflow_midpoint, 0.0f, "0"},
      {underflow_midpoint.substr(0, 80), 0.0f, "0"},
      {underflow_midpoint + "000000000000001", smallest,
       "0.000000000000000000000000000000000000000000001"},
      // 2^-150 is 7.00649232162408535...e-46: short texts on either side of it.
      {"7.006492321624085e-46", 0.0f, "0"},
      {"7.006492321624086e-46", smallest, "0.000000000000000000000000000000000000000000001"},
      // 3 x 2^-150 is halfway between 2^-149 and 2^-148 and goes to the even 2^-148.
      {exact_decimal(3, -150), 2 * smallest, "0.000000000000000000000000000000000000000000003"},
      {exact_decimal(3, -150) + "1", 2 * smallest,
       "0.000000000000000000000000000000000000000000003"},
      {"1e-48", 0.0f, "0"},
      {"1e-49", 0.0f, "0"},
      {"-1e-49", -0.0f, "0"},
      {"0." + repeat('0', 50) + "1", 0.0f, "0"},
      // The smallest normal value, and the largest subnormal.
      {"1.17549435e-38", 0x1p-126f, "0." + repeat('0', 37) + "11754944"},
      {"1.1754942e-38", 0x0.fffffep-126f, "0." + repeat('0', 37) + "11754942"},
  });
}

// An exponent of 18 or more digits decides the result before any digit is weighed, and the
// bounds on X + I come before the digit limit.
TEST(ParseTarget, MagnitudeTestsBeforeTheDigitLimit) {
  expect_conversions({
      {"1e100000000000000000", infinity, "inf"},
      {"-1e100000000000000000", -infinity, "-inf"},
      {"1e-100000000000000000", 0.0f, "0"},
      {"0e100000000000000000", 0.0f, "0"},
      {"-0.000e+100000000000000000", -0.0f, "0"},
      {"0e-100000000000000000", 0.0f, "0"},
      {"1e99999999999999999", infinity, "inf"},
      {"1e-99999999999999999", 0.0f, "0"},
      // Leading zeros of the exponent do not count.
      {"1e0000000000000000000000000000001", 10.0f, "10"},
      {"1e-0000000000000000000000000000001", 0.1f, "0.1"},
      // The exponent only counts after the digits have been normalized.
      {"0.00000000000000000000000000000000000000000000000001e-99999999999999999", 0.0f, "0"},
      {"0." + repeat('0', 1000) + "15e1000", 0.15f, "0.15"},
      {"15" + repeat('0', 1000) + "e-1001", 1.5f, "1.5"},
      {"0." + repeat('1', 180) + "e-400", 0.0f, "0"},
      {"0." + repeat('1', 180) + "e400", infinity, "inf"},
      // The sign of the exponent counts before the limit: 10^-401 times 10^+401.
      {"0." + repeat('0', 400) + "1e+401", 1.0f, "1"},
      {"0." + repeat('1', 1000) + "e100000000000000000", infinity, "inf"},
      {"0." + repeat('1', 1000) + "e-100000000000000000", 0.0f, "0"},
      // A long integer is never held to the limit.
      {"1" + repeat('0', 38), 1e38f, "100000000000000000000000000000000000000"},
      {"1" + repeat('0', 1000), infinity, "inf"},
      {repeat('0', 1000) + "1", 1.0f, "1"},
      {"1" + repeat('0', 1000) + "e-1000", 1.0f, "1"},
      {repeat('3', 40) + "e-39", 3.3333333f, "3.3333333"},
  });
}

// The limit is I + F - e + 17 <= 375 with e = X - F, counted after normalization.
TEST(ParseTarget, DigitLimit) {
  expect_conversions({
      {"0." + repeat('1', 179), 0.11111111f, "0.11111111"},
      {"1." + repeat('1', 178), 1.1111112f, "1.1111112"},
      {"-0." + repeat('1', 179) + repeat('0', 500), -0.11111111f, "-0.11111111"},
      {"0." + repeat('1', 178) + "e-1", 0.011111111f, "0.011111111"},
      {"0.0" + repeat('1', 178), 0.011111111f, "0.011111111"},
      {"0." + repeat('1', 180) + "e2", 11.111111f, "11.111111"},
      {"1" + repeat('0', 170) + "1e-171", 1.0f, "1"},
      {"1" + repeat('0', 170) + "1e-172", 0.1f, "0.1"},
      // 45 leading zeros after the point cost one count each, so fewer digits remain.
      {"0." + repeat('0', 45) + repeat('7', 156), smallest,
       "0.000000000000000000000000000000000000000000001"},
      // At the lowest magnitude that the limit applies to, X + I = -48, n digits count 2n + 65:
      // a value that rounds to zero is accepted with 155 digits (375) and no more. One step
      // lower the magnitude test settles it before the limit is looked at.
      {"0." + repeat('1', 155) + "e-48", 0.0f, "0"},
      {"0." + repeat('1', 156) + "e-49", 0.0f, "0"},
  });
  expect_failures(
      {
          "0." + repeat('1', 180),
          "1." + repeat('1', 179),
          "0." + repeat('1', 179) + "e-1",
          "0.0" + repeat('1', 179),
          "0." + repeat('1', 181) + "e1",
          "0." + repeat('1', 180) + "e1",
          "0." + repeat('0', 45) + repeat('7', 157),
          "0." + repeat('1', 156) + "e-48",  // 377
          "0." + repeat('1', 156) + "e-47",  // one step up the count is even: 376
          "0." + repeat('1', 300),
      },
      TargetParseErrorKind::Invalid);
}

TEST(TargetParseError, Texts) {
  const TargetParseError empty{TargetParseErrorKind::Empty};
  const TargetParseError invalid{TargetParseErrorKind::Invalid};
  EXPECT_EQ(empty.message(), "cannot parse float from empty string");
  EXPECT_EQ(invalid.message(), "invalid float literal");
  EXPECT_EQ(empty.description(), "TargetParseError { kind: Empty }");
  EXPECT_EQ(invalid.description(), "TargetParseError { kind: Invalid }");
}

TEST(FormatTarget, ShortestDigitsAndLayout) {
  const std::vector<std::pair<float, std::string>> cases = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {infinity, "inf"},
      {-infinity, "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::bit_cast<float>(0x7f800001u), "NaN"},  // a signalling NaN
      {10.0f, "10"},
      {5.0f, "5"},
      {-16.0f, "-16"},
      {0.1f, "0.1"},
      {-23.5f, "-23.5"},
      {1.5f, "1.5"},
      {123.456f, "123.456"},
      {16777215.0f, "16777215"},
      {16777216.0f, "16777216"},
      {33554432.0f, "33554432"},
      {1e10f, "10000000000"},
      {1.17549435e-38f, "0." + repeat('0', 37) + "11754944"},
      {largest, "340282350000000000000000000000000000000"},
      {-largest, "-340282350000000000000000000000000000000"},
      {smallest, "0.000000000000000000000000000000000000000000001"},
      {-smallest, "-0.000000000000000000000000000000000000000000001"},
      {0x1p-12f, "0.00024414063"},  // 0.000244140625, itself a tie
      // Exact ties between two shortest candidates: the larger magnitude is written.
      {1048576.25f, "1048576.3"},
      {-1048576.25f, "-1048576.3"},
      {1048576.75f, "1048576.8"},
      {1048577.25f, "1048577.3"},
      {2097151.75f, "2097151.8"},
      {8388607.5f, "8388607.5"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(written(value), text) << std::hexfloat << value;
  }
}

TEST(FormatTarget, AppendsToTheCallersText) {
  std::string out = "I=";
  format_target(-16.0f, out);
  out += ":LRA=";
  format_target(1048576.25f, out);
  EXPECT_EQ(out, "I=-16:LRA=1048576.3");
}

TEST(FormatBinary64, ShortestDigitsAndLayout) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1, "0.1"},
      {1e300, "1" + repeat('0', 300)},
      {-23.5, "-23.5"},
      {0.0, "0"},
      {-0.0, "0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-16.0, "-16"},
      {0.3, "0.3"},
      {1e23, "1" + repeat('0', 23)},
      {9007199254740992.0, "9007199254740992"},
      {9007199254740994.0, "9007199254740994"},
      {18014398509481984.0, "18014398509481984"},
      {1e-7, "0.0000001"},
      {5e-324, "0." + repeat('0', 323) + "5"},
      {-5e-324, "-0." + repeat('0', 323) + "5"},
      {std::numeric_limits<double>::max(), "17976931348623157" + repeat('0', 292)},
      {2.2250738585072014e-308, "0." + repeat('0', 307) + "22250738585072014"},
      {static_cast<double>(1048576.25f), "1048576.25"},
      // Exact ties between two shortest candidates.
      {562949953421312.25, "562949953421312.3"},
      {-562949953421312.25, "-562949953421312.3"},
      {562949953421313.25, "562949953421313.3"},
      {562949953421312.75, "562949953421312.8"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(written64(value), text) << std::hexfloat << value;
  }
}

// Random binary64 patterns: the text reads back (strtod, the C library's correctly rounded
// reader) to the same value, has no exponent and as many digits as the library's shortest form.
TEST(FormatBinary64, RandomValuesReadBack) {
  std::mt19937_64 random(64);
  for (int round = 0; round < 200000; ++round) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value) || value == 0) continue;
    const std::string text = written64(value);
    SCOPED_TRACE(text);
    ASSERT_EQ(text.find_first_not_of("-.0123456789"), std::string::npos);
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value));
    std::string significant;
    for (const char c : text) {
      if (c >= '0' && c <= '9') significant += c;
    }
    significant.erase(0, significant.find_first_not_of('0'));
    significant.erase(significant.find_last_not_of('0') + 1);
    char shortest[64];
    const char* shortest_end =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific)
            .ptr;
    std::string mantissa(shortest, static_cast<std::size_t>(shortest_end - shortest));
    mantissa = mantissa.substr(mantissa[0] == '-' ? 1 : 0);
    mantissa = mantissa.substr(0, mantissa.find('e'));
    if (mantissa.find('.') != std::string::npos) mantissa.erase(mantissa.find('.'), 1);
    ASSERT_EQ(significant.size(), mantissa.size());
  }
}

TEST(TargetConversions, AllocateNothing) {
  const std::vector<std::string> texts = {"-16.0",
                                          "6.0",
                                          "-1.0",
                                          "-23.55",
                                          "1e3",
                                          "inf",
                                          "-NaN",
                                          "",
                                          "x",
                                          "1e",
                                          "340282356779733661637539395458142568448",
                                          "7.006492321624086e-46",
                                          "0." + repeat('1', 179),
                                          "0." + repeat('1', 180),
                                          "1" + repeat('0', 1000),
                                          "0." + repeat('0', 1000) + "15e1000",
                                          "1e-100000000000000000",
                                          "3.40282356779733661637539395458142568447999e38"};
  const std::vector<float> values = {
      -16.0f,  6.0f,     0.1f,      1048576.25f,
      largest, smallest, -infinity, std::numeric_limits<float>::quiet_NaN(),
      -0.0f};
  const std::vector<double> doubles = {0.1, 1e300, -23.5, 5e-324, 562949953421312.25};
  std::string out;
  out.reserve(4096);
  std::size_t accepted = 0;
  const std::uint64_t before = allocation_count();
  for (const std::string& text : texts) accepted += parse_target(text).has_value() ? 1u : 0u;
  for (const float value : values) format_target(value, out);
  for (const double value : doubles) format_binary64(value, out);
  EXPECT_EQ(allocation_count(), before);
  // The texts took the paths they stand for: all but "", "x", "1e" and the one over the digit
  // limit are read.
  EXPECT_EQ(accepted, texts.size() - 4);
  EXPECT_FALSE(out.empty());
}

}  // namespace
}  // namespace gainscout
