// Every binary32 bit pattern (or, in the quick form, every 61st pattern plus the whole region
// where two shortest candidates can tie) through format_target and back through parse_target.
//
//   gainscout_values_exhaustive_scan full      all 2^32 patterns
//   gainscout_values_exhaustive_scan strided   the quick form (the default)
//
// For each finite non-zero value the text must read back to the same bits, have no exponent and
// no redundant zero, carry as many significant digits as the library's shortest form, lie at
// most half a unit of its last digit from the value, and, when the value is exactly halfway
// between two candidates, be the larger one. The last two are decided on exact integers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "exact_number.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

using exact::BigNumber;

// A tie needs the value to be m x 2^q with odd m and a spacing between neighbours of at least
// 10^(q+1); with 24 significant bits that happens only from 2^-12 up to 2^22, where 2^23
// positive values are exact ties (the full scan checks both claims).
constexpr std::uint32_t tie_region_begin = 0x39800000u;  // 2^-12
constexpr std::uint32_t tie_region_end = 0x4A800000u;    // 2^22
constexpr std::uint64_t positive_ties = std::uint64_t{1} << 23;
constexpr std::uint32_t stride = 61;

bool full_scan = false;

struct Range {
  std::uint64_t begin;
  std::uint64_t end;
  std::uint64_t step;
  bool tie_region;
};

struct Tally {
  std::uint64_t checked = 0;
  std::uint64_t ties = 0;          // exact ties, the larger candidate written
  std::uint64_t region_ties = 0;   // of those, found while walking the tie region
  std::uint64_t ties_outside = 0;  // ties at patterns outside the tie region
  std::uint64_t narrow_below = 0;  // nearer candidate below the value that does not read back
  std::uint64_t failures = 0;
};

std::mutex report_lock;
std::vector<std::string> failure_reports;

void report(Tally& tally, std::uint32_t pattern, const std::string& text, const char* what) {
  ++tally.failures;
  const std::lock_guard<std::mutex> lock(report_lock);
  if (failure_reports.size() < 30) {
    char line[256];
    std::snprintf(line, sizeof line, "pattern 0x%08" PRIx32 " (%.9g) written \"%s\": %s", pattern,
                  static_cast<double>(std::bit_cast<float>(pattern)), text.c_str(), what);
    failure_reports.emplace_back(line);
  }
}

// Reads the digits of a written positive value: C with `count` significant digits, and p, the
// power of ten of its last digit. False when the layout is not one of the three allowed forms.
bool read_layout(std::string_view body, std::uint64_t& c, int& count, int& p) {
  auto digits_only = [](std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char d) { return d >= '0' && d <= '9'; });
  };
  c = 0;
  count = 0;
  std::string_view significant;
  if (body.substr(0, 2) == "0.") {
    const std::string_view rest = body.substr(2);
    if (!digits_only(rest)) return false;
    const std::size_t zeros = rest.find_first_not_of('0');
    if (zeros == std::string_view::npos) return false;
    significant = rest.substr(zeros);
    if (significant.back() == '0') return false;
    p = -static_cast<int>(rest.size());
  } else {
    if (body.empty() || body[0] < '1' || body[0] > '9') return false;
    const std::size_t point = body.find('.');
    if (point != std::string_view::npos) {
      const std::string_view integral = body.substr(0, point);
      const std::string_view fractional = body.substr(point + 1);
      if (!digits_only(integral) || !digits_only(fractional) || fractional.back() == '0') {
        return false;
      }
      for (const char d : integral) c = c * 10 + static_cast<std::uint64_t>(d - '0');
      count = static_cast<int>(integral.size());
      significant = fractional;
      p = -static_cast<int>(fractional.size());
    } else {
      if (!digits_only(body)) return false;
      const std::size_t last = body.find_last_not_of('0');
      significant = body.substr(0, last + 1);
      p = static_cast<int>(body.size() - last - 1);
    }
  }
  for (const char d : significant) c = c * 10 + static_cast<std::uint64_t>(d - '0');
  count += static_cast<int>(significant.size());
  return count <= 9;
}

int library_digit_count(float magnitude) {
  char buffer[32];
  const char* const text = buffer;
  const char* const end =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
  const char* const e = std::find(text, end, 'e');
  return e - text > 1 ? static_cast<int>(e - text - 1) : 1;
}

bool reads_back(std::uint64_t c, int p, float magnitude) {
  char text[48];
  std::snprintf(text, sizeof text, "%" PRIu64 "e%d", c, p);
  return std::strtof(text, nullptr) == magnitude;
}

void check(std::uint32_t pattern, bool in_tie_walk, std::string& text, Tally& tally) {
  const float value = std::bit_cast<float>(pattern);
  text.clear();
  format_target(value, text);
  const auto parsed = parse_target(text);
  if (!parsed) return report(tally, pattern, text, "not read back");
  const std::uint32_t back = std::bit_cast<std::uint32_t>(parsed.value());

  if (std::isnan(value)) {
    if (text != "NaN" || !std::isnan(parsed.value())) report(tally, pattern, text, "NaN");
    return;
  }
  if (value == 0) {
    if (text != "0" || back != 0) report(tally, pattern, text, "zero");
    return;
  }
  if (back != pattern) return report(tally, pattern, text, "reads back to another value");
  if (std::isinf(value)) {
    if (text != (value < 0 ? "-inf" : "inf")) report(tally, pattern, text, "infinity");
    return;
  }

  const bool negative = pattern >> 31 != 0;
  if (negative != (text[0] == '-')) return report(tally, pattern, text, "sign");
  const std::string_view body = std::string_view(text).substr(negative ? 1 : 0);
  std::uint64_t c = 0;
  int count = 0;
  int p = 0;
  if (!read_layout(body, c, count, p)) return report(tally, pattern, text, "layout");
  const float magnitude = std::fabs(value);
  if (count != library_digit_count(magnitude)) {
    return report(tally, pattern, text, "digit count differs from the shortest form");
  }

  // magnitude = m x 2^q and c = C x 10^p; compare 2 x magnitude - 2c with the unit 10^p, all
  // scaled by 2^s x 10^t to integers.
  const std::uint32_t magnitude_bits = pattern & 0x7fffffffu;
  const int biased = static_cast<int>(magnitude_bits >> 23);
  const std::uint64_t m = biased == 0 ? magnitude_bits : (magnitude_bits & 0x7fffffu) | 0x800000u;
  const int q = (biased == 0 ? 1 : biased) - 127 - 23;
  const int s = std::max(0, -(q + 1));
  const int t = std::max(0, -p);
  BigNumber twice_value(m);
  twice_value.shift_left(q + 1 + s).multiply_power_of_ten(t);
  BigNumber unit(1);
  unit.multiply_power_of_ten(p + t).shift_left(s);
  BigNumber twice_candidate(c);
  twice_candidate.multiply_power_of_ten(p + t).shift_left(s + 1);

  if (compare(twice_value, twice_candidate) >= 0) {
    BigNumber above = twice_value;
    above.subtract(twice_candidate);
    const int against_unit = compare(above, unit);
    if (against_unit == 0) return report(tally, pattern, text, "tie: the smaller candidate");
    // Farther than half a unit: only right if the nearer candidate above does not read back,
    // which never happens since the spacing above a value is never the smaller one.
    if (against_unit > 0) return report(tally, pattern, text, "not the nearest");
  } else {
    BigNumber below = twice_candidate;
    below.subtract(twice_value);
    const int against_unit = compare(below, unit);
    if (against_unit == 0) {
      ++tally.ties;
      if (in_tie_walk) ++tally.region_ties;
      if (magnitude_bits < tie_region_begin || magnitude_bits >= tie_region_end) {
        ++tally.ties_outside;
      }
    } else if (against_unit > 0) {
      // Just above a power of two the spacing below is half that above; the nearer candidate
      // below may then lie outside the values that read back.
      if (reads_back(c - 1, p, magnitude)) return report(tally, pattern, text, "not the nearest");
      ++tally.narrow_below;
    }
  }
  ++tally.checked;
}

TEST(Binary32Scan, FormatThenParse) {
  std::vector<Range> ranges;
  constexpr std::uint64_t all = std::uint64_t{1} << 32;
  constexpr std::uint64_t chunk = std::uint64_t{1} << 22;
  for (std::uint64_t begin = 0; begin < all; begin += chunk) {
    ranges.push_back({begin, begin + chunk, full_scan ? 1u : stride, false});
  }
  if (!full_scan) {
    for (std::uint64_t begin = tie_region_begin; begin < tie_region_end; begin += chunk) {
      ranges.push_back({begin, std::min<std::uint64_t>(begin + chunk, tie_region_end), 1, true});
    }
  }

  std::atomic<std::size_t> next{0};
  std::mutex tally_lock;
  Tally total;
  auto work = [&] {
    Tally tally;
    std::string text;
    text.reserve(64);
    for (std::size_t index; (index = next.fetch_add(1)) < ranges.size();) {
      const Range& range = ranges[index];
      // Start each stride on its own multiple so the strided patterns are 0, 61, 122, ...
      std::uint64_t first = range.begin;
      if (range.step != 1) first = (range.begin + range.step - 1) / range.step * range.step;
      for (std::uint64_t pattern = first; pattern < range.end; pattern += range.step) {
        check(static_cast<std::uint32_t>(pattern), range.tie_region, text, tally);
      }
    }
    const std::lock_guard<std::mutex> lock(tally_lock);
    total.checked += tally.checked;
    total.ties += tally.ties;
    total.region_ties += tally.region_ties;
    total.ties_outside += tally.ties_outside;
    total.narrow_below += tally.narrow_below;
    total.failures += tally.failures;
  };

  const auto started = std::chrono::steady_clock::now();
  const unsigned thread_count = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < thread_count; ++i) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::printf("%s scan: %" PRIu64 " finite non-zero values on %u threads in %.1f s; %" PRIu64
              " exact ties (%" PRIu64 " outside the tie region), %" PRIu64
              " values whose nearer candidate below does not read back\n",
              full_scan ? "full" : "strided", total.checked, thread_count, seconds, total.ties,
              total.ties_outside, total.narrow_below);
  if (!full_scan) std::printf("%" PRIu64 " ties in the tie region walk\n", total.region_ties);
  for (const std::string& line : failure_reports) ADD_FAILURE() << line;
  EXPECT_EQ(total.failures, 0u);
  EXPECT_EQ(total.ties_outside, 0u);
  if (full_scan) {
    EXPECT_EQ(total.ties, 2 * positive_ties);
  } else {
    EXPECT_EQ(total.region_ties, positive_ties);
  }
}

}  // namespace
}  // namespace gainscout

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "full") == 0) {
      gainscout::full_scan = true;
    } else if (std::strcmp(argv[i], "strided") != 0) {
      std::fprintf(stderr, "usage: %s [full|strided]\n", argv[0]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
