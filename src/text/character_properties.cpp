#include "text/character_properties.hpp"

#include <algorithm>
#include <iterator>

#include "text/unicode_tables.hpp"

namespace gainscout {
namespace {

// The run that holds the code point: the last one that starts at or before it. The tables
// start at U+0000, so there is always one.
template <typename Run, std::size_t size>
const Run& run_of(const Run (&runs)[size], char32_t code_point) {
  const Run* after =
      std::upper_bound(std::begin(runs), std::end(runs), code_point,
                       [](char32_t point, const Run& run) { return point < run.first; });
  return *(after - 1);
}

constexpr std::uint8_t letter_or_digit = 1;
constexpr std::uint8_t mark = 2;

}  // namespace

std::size_t column_width(char32_t code_point) noexcept {
  if (code_point >= 0x20 && code_point < 0x7F) return 1;
  return run_of(unicode_tables::column_runs, code_point).columns;
}

bool is_letter_or_digit(char32_t code_point) noexcept {
  return run_of(unicode_tables::letter_runs, code_point).letter_class == letter_or_digit;
}

bool is_mark(char32_t code_point) noexcept {
  return run_of(unicode_tables::letter_runs, code_point).letter_class == mark;
}

}  // namespace gainscout
