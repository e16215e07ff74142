#include "values/decimal_range.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace gainscout {
namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Beyond a trillion no text that a machine holds can bring the sum back across zero; the cap
// keeps the sum from overflowing.
constexpr std::int64_t exponent_cap = 1'000'000'000'000;

}  // namespace

bool is_too_large(std::string_view decimal) noexcept {
  std::size_t at = 0;
  if (at < decimal.size() && (decimal[at] == '+' || decimal[at] == '-')) ++at;
  // The power of ten of the first non-zero digit, plus one: 1 for 1.5, 0 for 0.15, -1 for 0.015.
  std::int64_t lead = 0;
  bool found = false;
  for (; at < decimal.size() && is_digit(decimal[at]); ++at) {
    if (found || decimal[at] != '0') {
      found = true;
      lead = std::min(lead + 1, exponent_cap);
    }
  }
  if (at < decimal.size() && decimal[at] == '.') {
    for (++at; at < decimal.size() && is_digit(decimal[at]); ++at) {
      if (found) continue;
      if (decimal[at] == '0') {
        lead = std::max(lead - 1, -exponent_cap);
      } else {
        found = true;
      }
    }
  }
  if (!found) return false;
  std::int64_t exponent = 0;
  if (at < decimal.size() && (decimal[at] == 'e' || decimal[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < decimal.size() && (decimal[at] == '+' || decimal[at] == '-')) {
      negative = decimal[at++] == '-';
    }
    for (; at < decimal.size() && is_digit(decimal[at]); ++at) {
      exponent = std::min<std::int64_t>(exponent * 10 + (decimal[at] - '0'), exponent_cap);
    }
    if (negative) exponent = -exponent;
  }
  return lead + exponent > 0;
}

}  // namespace gainscout
