#include "values/decimal_range.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gainscout {
namespace {

// Each reader hands over the decimals that its conversion found out of range, in its own
// grammar: the report reader's JSON numbers with a minus sign, loudnorm's strtod forms without
// their sign, and the target reader's digits, which it may rewrite as D "e" exponent.
TEST(IsTooLarge, DecidesByThePlaceOfTheFirstNonZeroDigit) {
  struct Row {
    std::string decimal;
    bool too_large;
  };
  const std::vector<Row> rows{
      // Beyond binary64 and binary32 in each direction.
      {"1e400", true},
      {"-1e400", true},
      {"+1E+400", true},
      {"1e-400", false},
      {"-2.5e-324", false},
      {"4e38", true},
      {"1e-50", false},
      // Only the first non-zero digit's place counts, wherever the point and the exponent put it.
      {std::string(400, '9'), true},
      {std::string(500, '1') + "e-100", true},
      {"0." + std::string(500, '0') + "1e100", false},
      {"0." + std::string(400, '0') + "1e401", true},  // 10^0 exactly: at or above 1
      {"0." + std::string(400, '0') + "1e400", false},
      {std::string(300, '0') + "1e400", true},
      {".000001e-320", false},
      {"5.", true},
      // An exponent of any length saturates instead of wrapping.
      {"1e" + std::string(40, '9'), true},
      {"1e-" + std::string(40, '9'), false},
      {std::string(100, '1') + "e-" + std::string(30, '9'), false},
      // The target reader's rewritten form: the digits of D, "e" and the exponent of its last.
      {"123456789e-360", false},
      {"123456789e40", true},
      // No non-zero digit: zero is never too large, whatever its exponent.
      {"0e500", false},
      {"-0.000e999", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(is_too_large(row.decimal), row.too_large) << row.decimal.substr(0, 60);
  }
}

}  // namespace
}  // namespace gainscout
