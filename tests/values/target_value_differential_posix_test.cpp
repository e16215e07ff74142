// parse_target against the C library's strtof (in the C locale, which a program is in until it
// calls setlocale), on random and adversarial texts, and against exact midpoints between
// neighbouring binary32 values written out by the test's own big-number arithmetic.
// The reference is glibc's strtof, which rounds correctly; the Windows C runtime's does not (it
// reads the midpoint just above 2^-149 as 2^-126), so the Windows build leaves this file out.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "exact_number.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

using exact::exact_decimal;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

float c_library(const std::string& text) {
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  EXPECT_EQ(end, text.c_str() + text.size()) << "strtof stopped early in \"" << text << "\"";
  return value;
}

// Returns false after the first mismatch so that a broken build does not flood the log.
bool agrees_with_c_library(const std::string& text) {
  const auto parsed = parse_target(text);
  if (!parsed) {
    ADD_FAILURE() << "rejected \"" << text << "\"";
    return false;
  }
  const float expected = c_library(text);
  if (bits(parsed.value()) != bits(expected)) {
    ADD_FAILURE() << "\"" << text << "\" gave " << std::hexfloat << parsed.value() << ", strtof "
                  << expected;
    return false;
  }
  return true;
}

class Texts {
 public:
  explicit Texts(std::uint64_t seed) : random_(seed) {}

  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return between(1, 100) <= percent; }
  char digit() { return static_cast<char>('0' + between(0, 9)); }

  std::string digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += digit();
    return text;
  }

  std::string sign() {
    const int pick = between(0, 3);
    return pick == 0 ? "+" : pick == 1 ? "-" : "";
  }

  // "e"/"E", an optional sign, and the exponent, now and then with leading zeros.
  std::string exponent(int value) {
    std::string text = chance(50) ? "e" : "E";
    if (value < 0) {
      text += '-';
    } else if (chance(30)) {
      text += '+';
    }
    if (chance(10)) text += std::string(static_cast<std::size_t>(between(1, 5)), '0');
    return text + std::to_string(std::abs(value));
  }

  // Integral digits, an optional point with fractional digits, an optional exponent.
  std::string number(int integral, int fractional, int exponent_value, bool with_exponent) {
    std::string text = sign() + digits(integral);
    if (fractional > 0 || integral == 0 || chance(20)) text += '.';
    text += digits(fractional);
    if (integral == 0 && fractional == 0) text += '1';
    if (with_exponent) text += exponent(exponent_value);
    return text;
  }

  std::uint64_t bits64() { return random_(); }

 private:
  std::mt19937_64 random_;
};

TEST(ParseTargetAgainstStrtof, ShortDecimals) {
  Texts texts(1);
  for (int round = 0; round < 300000; ++round) {
    const std::string text = texts.number(texts.between(0, 9), texts.between(0, 9),
                                          texts.between(-50, 50), texts.chance(60));
    if (!agrees_with_c_library(text)) return;
  }
}

// Up to 175 digits, with the magnitude spread over the whole range and beyond it. Kept within the
// digit limit: at most 25 integral and 150 fractional digits, no exponent below -30.
TEST(ParseTargetAgainstStrtof, LongDigitStrings) {
  Texts texts(2);
  for (int round = 0; round < 60000; ++round) {
    const int integral = texts.between(0, 25);
    const int fractional = texts.between(integral == 0 ? 20 : 0, 150);
    const std::string text =
        texts.number(integral, fractional, texts.between(-30, 60), texts.chance(80));
    if (!agrees_with_c_library(text)) return;
  }
  // Runs of nines and zeros, where a carry or a long tail decides the rounding.
  for (int length = 1; length <= 150; ++length) {
    for (const int x : {-50, -46, -45, -39, -38, -20, 0, 7, 8, 30, 38, 39}) {
      const std::string nines(static_cast<std::size_t>(length), '9');
      ASSERT_TRUE(agrees_with_c_library("0." + nines + "e" + std::to_string(x)));
      ASSERT_TRUE(agrees_with_c_library("1." + std::string(static_cast<std::size_t>(length), '0') +
                                        "1e" + std::to_string(x)));
    }
  }
}

// d1.d2...dn e exponent, from a plain decimal without exponent.
std::string scientific(const std::string& plain) {
  const std::size_t point = plain.find('.');
  const std::string integral = plain.substr(0, point);
  const std::string all = point == std::string::npos ? plain : integral + plain.substr(point + 1);
  const std::size_t first = all.find_first_not_of('0');
  const auto exponent = static_cast<long>(integral.size()) - static_cast<long>(first) - 1;
  return all.substr(first, 1) + "." + all.substr(first + 1) + "e" + std::to_string(exponent);
}

struct Neighbours {
  std::uint64_t m;  // the lower one is m x 2^q, the upper (m + 1) x 2^q
  int q;
};

Neighbours neighbours(std::uint32_t lower_bits) {
  const int biased = static_cast<int>(lower_bits >> 23);
  const std::uint64_t fraction = lower_bits & 0x7fffffu;
  return biased == 0 ? Neighbours{fraction, -149} : Neighbours{fraction | 0x800000u, biased - 150};
}

// The exact midpoint between a value and the next one up goes to the even significand, anything
// below it to the value and anything above it to the next one, in plain and scientific form.
// At the top the next one up is 2^128, read as infinity.
void check_midpoints(std::uint32_t lower_bits) {
  const float lower = std::bit_cast<float>(lower_bits);
  const float upper = std::nextafter(lower, std::numeric_limits<float>::infinity());
  const float even = (lower_bits & 1) == 0 ? lower : upper;
  const auto [m, q] = neighbours(lower_bits);
  // Below and above by 2^-20 of the spacing: exact values with 20 more bits.
  const std::string midpoint = exact_decimal(2 * m + 1, q - 1);
  const std::string below = exact_decimal(((2 * m + 1) << 20) - 1, q - 21);
  const std::string above = exact_decimal(((2 * m + 1) << 20) + 1, q - 21);
  for (const auto& [text, expected] :
       {std::pair{midpoint, even}, std::pair{below, lower}, std::pair{above, upper}}) {
    for (const std::string& form : {text, scientific(text), "-" + text}) {
      SCOPED_TRACE(form);
      const auto parsed = parse_target(form);
      ASSERT_TRUE(parsed.has_value());
      const float wanted = form[0] == '-' ? -expected : expected;
      ASSERT_EQ(bits(parsed.value()), bits(wanted)) << std::hexfloat << parsed.value();
      ASSERT_EQ(bits(parsed.value()), bits(c_library(form)));
    }
  }
}

TEST(ParseTargetMidpoints, RandomNeighbours) {
  Texts texts(3);
  for (int round = 0; round < 30000; ++round) {
    const auto lower_bits = static_cast<std::uint32_t>(texts.bits64() % 0x7f800000u);
    ASSERT_NO_FATAL_FAILURE(check_midpoints(lower_bits));
  }
}

TEST(ParseTargetMidpoints, EndsOfTheRange) {
  for (std::uint32_t lower_bits = 0; lower_bits < 64; ++lower_bits) {
    ASSERT_NO_FATAL_FAILURE(check_midpoints(lower_bits));  // zero and the first subnormals
  }
  for (std::uint32_t lower_bits = 0x7f7fffffu; lower_bits > 0x7f7fffffu - 64; --lower_bits) {
    ASSERT_NO_FATAL_FAILURE(check_midpoints(lower_bits));  // the largest finite values
  }
  // Where the spacing doubles: below and above each power of two, subnormal to normal included.
  for (std::uint32_t biased = 0; biased < 255; ++biased) {
    ASSERT_NO_FATAL_FAILURE(check_midpoints((biased << 23) | 0x7fffffu));
    if (biased < 254) {
      ASSERT_NO_FATAL_FAILURE(check_midpoints((biased + 1) << 23));
    }
  }
}

// The exact decimal value of a binary32 value gives back that value.
TEST(ParseTargetMidpoints, ExactValuesReadBack) {
  Texts texts(4);
  for (int round = 0; round < 30000; ++round) {
    const auto value_bits = static_cast<std::uint32_t>(texts.bits64() % 0x7f800000u);
    if (value_bits == 0) continue;
    const auto [m, q] = neighbours(value_bits);
    const std::string text = exact_decimal(m, q);
    for (const std::string& form : {text, scientific(text)}) {
      const auto parsed = parse_target(form);
      ASSERT_TRUE(parsed.has_value()) << form;
      ASSERT_EQ(bits(parsed.value()), value_bits) << form;
    }
  }
}

}  // namespace
}  // namespace gainscout
