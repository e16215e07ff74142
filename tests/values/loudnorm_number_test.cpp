#include "values/loudnorm_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace gainscout {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A value read as loudnorm's option parser reads it.
struct Reading {
  std::string text;
  std::optional<double> value;  // compared with its sign, so -0 and 0 differ
};

TEST(ReadLoudnormNumber, ReadsEveryFormOfTheReportAndWhatFfmpegMakesOfIt) {
  const std::vector<Reading> cases{
      // %.2f of a double, as the report writes it.
      {"-21.75", -21.75},
      {"0.00", 0.0},
      {"-0.00", -0.0},  // the sign stays, and -0 still equals the "not given" 0
      {"99.00", 99.0},
      {"-70.00", -70.0},
      {"-inf", -inf},
      {"inf", inf},
      // strtod's other spellings of infinity, in any case.
      {"INF", inf},
      {"-Infinity", -inf},
      // NaN is no number to ffmpeg ("Unable to parse option value"), however it is spelt.
      {"nan", std::nullopt},
      {"-nan", std::nullopt},
      {"NaN", std::nullopt},
      {"nan(1)", std::nullopt},
      // The expression parser drops whitespace wherever it stands.
      {" -21.75", -21.75},
      {"-21.75 ", -21.75},
      {"- 21.75", -21.75},
      {"\t-2 1.7\n5\r", -21.75},
      // One sign for the expression, one for strtod; a third is too many.
      {"+5", 5.0},
      {"--5", 5.0},
      {"+-5", -5.0},
      {"---5", std::nullopt},
      {"-+-5", std::nullopt},
      // strtod's decimal shapes.
      {"5.", 5.0},
      {".5", 0.5},
      {"1E2", 100.0},
      {"2.5e-1", 0.25},
      // Beyond binary64, strtod gives infinity or zero.
      {"1e400", inf},
      {"-1e400", -inf},
      {"0.0001e-400", 0.0},
      {"-1e-400", -0.0},
      {"1000e-323", 1e-320},  // subnormal
      {"1e+400", inf},
      // Only the place of the first digit decides which way: 10^-401 and 10^400.
      {"0." + std::string(500, '0') + "1e100", 0.0},
      {std::string(500, '0') + "1e399", inf},
      // Nothing to read.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1,5", std::nullopt},
      {"abc", std::nullopt},
      {"-21.75:x", std::nullopt},
      // ffmpeg evaluates these (3, 1000, 16), but no report holds them.
      {"1+2", std::nullopt},
      {"1k", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Reading& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const auto value = read_loudnorm_number(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << (value ? *value : 0.0);
    if (value) {
      EXPECT_EQ(*value, *c.value);
      EXPECT_EQ(std::signbit(*value), std::signbit(*c.value));
    }
  }
}

}  // namespace
}  // namespace gainscout
