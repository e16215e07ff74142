// parse_target and format_target beside the standard library's float conversions on the same
// inputs. Each iteration converts one whole set; compare a pair by its time per item, e.g. with
//   build/bench/gainscout_target_value_bench --benchmark_repetitions=10
//   --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "values/target_value.hpp"

namespace {

using gainscout::format_target;
using gainscout::parse_target;

// Without "+" signs, which std::from_chars rejects.
std::vector<std::string> typical_texts() { return {"-16.0", "-23.5", "6", "6.0", "-1.0", "-2"}; }

// Each text is an optional "-", one to five digits, a point and one to five digits, such as
// "-403.71", so twelve characters at most and no exponent. The fixed seed gives the same 1000
// texts on every call, which lets parse_set and from_chars_set, called with separate copies, be
// compared.
std::vector<std::string> short_texts() {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> length(1, 5);
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) {
    std::string text = random() % 2 != 0 ? "-" : "";
    for (int n = length(random); n > 0; --n) text += static_cast<char>('0' + digit(random));
    text += '.';
    for (int n = length(random); n > 0; --n) text += static_cast<char>('0' + digit(random));
    texts.push_back(text);
  }
  return texts;
}

// Inputs near the edges of binary32 rounding. The 39-digit integer is one below the midpoint
// between the largest float and 2^128, so it still rounds to the largest float. The e-46 text is
// exactly half the smallest subnormal, a tie that goes to even, zero. 16777217 is 2^24 + 1, midway
// between two floats, and its distant final 1 tips it up to 16777218. The exponent of seventeen
// zeros does not fit in 32 bits.
std::vector<std::string> extreme_texts() {
  return {
      "0." + std::string(179, '1'),
      "340282356779733661637539395458142568447",
      "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319"
      "094181060791015625e-46",
      "1.1754943508222875079687365372222456778186655567720875215087517062784172594547271728515"
      "625e-38",
      "16777217.000000000000000000000000000000000000000000000000000000000000000000000000001",
      "3.4028235e38",
      "1e-45",
      "1e-100000000000000000",
      "123456789012345678901234567890",
  };
}

std::vector<float> typical_values() { return {-16.0f, -23.5f, 6.0f, -1.0f, 10.0f, -2.0f}; }

std::vector<float> random_values() {
  std::mt19937 random(11);
  std::vector<float> values;
  while (values.size() < 1000) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // Bit patterns with all exponent bits set are infinities or NaNs, about one draw in 256; they
    // are dropped and drawn again, so the set still reaches 1000. The rest spread evenly over the
    // exponents, mostly far from usual target values.
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

std::vector<float> short_values() {
  std::vector<float> values;
  for (const std::string& text : short_texts()) values.push_back(parse_target(text).value());
  return values;
}

// The first three are the largest finite float, the smallest subnormal and the smallest normal.
// 1048576.25 is exact, since floats at 2^20 are 1/8 apart, while 123456789 is stored as 123456792.
std::vector<float> extreme_values() {
  return {3.4028235e38f, 1e-45f, 1.17549435e-38f, 1048576.25f, 1e20f, 123456789.0f, 0.1f};
}

void parse_set(benchmark::State& state, const std::vector<std::string>& texts) {
  for (auto _ : state) {
    for (const std::string& text : texts) {
      auto value = parse_target(text);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

void from_chars_set(benchmark::State& state, const std::vector<std::string>& texts) {
  for (auto _ : state) {
    for (const std::string& text : texts) {
      // std::from_chars leaves the value untouched on failure, so an out-of-range text keeps this
      // 0 rather than the result of the text before it.
      float value = 0;
      auto result = std::from_chars(text.data(), text.data() + text.size(), value);
      benchmark::DoNotOptimize(value);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

void format_set(benchmark::State& state, const std::vector<float>& values) {
  std::string out;
  // clear() keeps this capacity, so the string need not grow during the timed loop for texts of up
  // to 64 characters, much like the fixed buffer in to_chars_set.
  out.reserve(64);
  for (auto _ : state) {
    for (const float value : values) {
      out.clear();
      format_target(value, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void to_chars_set(benchmark::State& state, const std::vector<float>& values) {
  char text[64];
  for (auto _ : state) {
    for (const float value : values) {
      // Without a format argument, to_chars picks the shorter of fixed and scientific notation:
      // 1e20f becomes "1e+20". The two halves of a pair can therefore write texts of different
      // length for the same value.
      auto result = std::to_chars(text, text + sizeof text, value);
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

// The set expression is evaluated each time the benchmark function is called, before its timed
// loop, so building the set is not measured. Both halves of a pair must name the same set for
// their times per item to be comparable.
BENCHMARK_CAPTURE(parse_set, typical, typical_texts());
BENCHMARK_CAPTURE(from_chars_set, typical, typical_texts());
BENCHMARK_CAPTURE(parse_set, short_random, short_texts());
BENCHMARK_CAPTURE(from_chars_set, short_random, short_texts());
BENCHMARK_CAPTURE(parse_set, long_extreme, extreme_texts());
BENCHMARK_CAPTURE(from_chars_set, long_extreme, extreme_texts());

BENCHMARK_CAPTURE(format_set, typical, typical_values());
BENCHMARK_CAPTURE(to_chars_set, typical, typical_values());
BENCHMARK_CAPTURE(format_set, short_random, short_values());
BENCHMARK_CAPTURE(to_chars_set, short_random, short_values());
BENCHMARK_CAPTURE(format_set, random_bits, random_values());
BENCHMARK_CAPTURE(to_chars_set, random_bits, random_values());
BENCHMARK_CAPTURE(format_set, extreme, extreme_values());
BENCHMARK_CAPTURE(to_chars_set, extreme, extreme_values());

}  // namespace
