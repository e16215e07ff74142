#include "values/target_value.hpp"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

#include "values/shortest_digits.hpp"

namespace gainscout {

std::string_view TargetParseError::message() const noexcept {
  return kind == TargetParseErrorKind::Empty ? "cannot parse float from empty string"
                                             : "invalid float literal";
}

std::string TargetParseError::description() const {
  return kind == TargetParseErrorKind::Empty ? "TargetParseError { kind: Empty }"
                                             : "TargetParseError { kind: Invalid }";
}

namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// A number as written: views into the text, nothing copied.
struct DecimalForm {
  std::string_view text;  // the whole number
  std::string_view integral;
  std::string_view fractional;
  std::string_view exponent;  // its digits, without the sign
  bool exponent_negative = false;
};

// Reads the whole of `text` as digits, an optional "." with more digits (at least one digit in
// all), and an optional "e"/"E" with an optional sign and at least one digit. Anything else,
// before, between or after, makes it no number.
bool read_decimal(std::string_view text, DecimalForm& form) noexcept {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* at = begin;
  form.text = text;
  while (at != end && is_digit(*at)) ++at;
  form.integral = std::string_view(begin, static_cast<std::size_t>(at - begin));
  if (at != end && *at == '.') {
    const char* const fraction = ++at;
    while (at != end && is_digit(*at)) ++at;
    form.fractional = std::string_view(fraction, static_cast<std::size_t>(at - fraction));
  }
  if (form.integral.empty() && form.fractional.empty()) return false;
  if (at == end) return true;
  if (*at != 'e' && *at != 'E') return false;
  ++at;
  if (at != end && (*at == '+' || *at == '-')) {
    form.exponent_negative = *at == '-';
    ++at;
  }
  const char* const exponent = at;
  while (at != end && is_digit(*at)) ++at;
  form.exponent = std::string_view(exponent, static_cast<std::size_t>(at - exponent));
  return at == end && !form.exponent.empty();
}

bool all_zeros(std::string_view digits) noexcept {
  return digits.find_first_not_of('0') == std::string_view::npos;
}

// A number whose digits reach too far below the point fails: I + F - e + 17 may not exceed
// this. Users can meet the limit, so it is part of what the program accepts, not a detail.
constexpr std::int64_t digit_limit = 375;
// The most significant digits an accepted number can have: either e >= 0, which with
// X + I <= 40 leaves at most 40, or e <= -1 and I + F - e + 17 <= 375, at most 375 - 17 - 1.
constexpr std::size_t max_significant_digits = digit_limit - 17 - 1;

constexpr float exact_powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                         1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

constexpr float infinity = std::numeric_limits<float>::infinity();

// Sets the magnitude of a number; false when it breaks the digit limit.
bool convert(DecimalForm form, float& magnitude) noexcept {
  std::string_view integral = form.integral;
  std::string_view fractional = form.fractional;

  // An exponent of 18 significant digits is at least 10^17, so it alone decides: no number of
  // digits a text can hold brings the value back into range.
  const std::size_t exponent_start = form.exponent.find_first_not_of('0');
  const std::string_view exponent_digits = exponent_start == std::string_view::npos
                                               ? std::string_view()
                                               : form.exponent.substr(exponent_start);
  if (exponent_digits.size() >= 18) {
    magnitude =
        form.exponent_negative || (all_zeros(integral) && all_zeros(fractional)) ? 0.0f : infinity;
    return true;
  }
  std::int64_t x = 0;
  for (const char c : exponent_digits) x = x * 10 + (c - '0');
  if (form.exponent_negative) x = -x;

  const std::size_t first = integral.find_first_not_of('0');
  integral = first == std::string_view::npos ? std::string_view() : integral.substr(first);
  const std::size_t last = fractional.find_last_not_of('0');
  fractional = last == std::string_view::npos ? std::string_view() : fractional.substr(0, last + 1);
  if (integral.empty()) {
    const std::size_t zeros = fractional.find_first_not_of('0');
    if (zeros == std::string_view::npos) {
      magnitude = 0.0f;
      return true;
    }
    fractional.remove_prefix(zeros);
    x -= static_cast<std::int64_t>(zeros);
  } else if (fractional.empty()) {
    const std::size_t zeros = integral.size() - 1 - integral.find_last_not_of('0');
    integral.remove_suffix(zeros);
    x += static_cast<std::int64_t>(zeros);
  }

  // Now the value is D x 10^e with D the I + F digits, and lies in [10^(X+I-1), 10^(X+I)):
  // from 10^40 up it is beyond the largest finite value (3.4e38), below 10^-49 under half the
  // smallest subnormal (7e-46). Both are decided before the digit limit.
  const auto i = static_cast<std::int64_t>(integral.size());
  const auto f = static_cast<std::int64_t>(fractional.size());
  if (x + i > 40) {
    magnitude = infinity;
    return true;
  }
  if (x + i < -48) {
    magnitude = 0.0f;
    return true;
  }
  const std::int64_t e = x - f;
  if (e < 0 && i + f - e + 17 > digit_limit) return false;

  // Both operands exact, so the one rounding of the multiplication or division is the correct
  // one. This covers the usual targets (-16.0, -23.5, 6) without any table of big powers.
  const std::size_t digit_count = integral.size() + fractional.size();
  if (digit_count <= 8 && e >= -10 && e <= 10) {
    std::uint32_t d = 0;
    for (const char c : integral) d = d * 10 + static_cast<std::uint32_t>(c - '0');
    for (const char c : fractional) d = d * 10 + static_cast<std::uint32_t>(c - '0');
    if (d < (1u << 24)) {
      const auto exact = static_cast<float>(d);
      magnitude = e >= 0 ? exact * exact_powers_of_ten[e] : exact / exact_powers_of_ten[-e];
      return true;
    }
  }

  // The general case goes to the standard library, which rounds correctly for any length. A
  // short text is handed over as it is: its exponent is then small (the magnitude tests above
  // bound it by the text's length), and the library reads it exactly. A longer one goes over as
  // the digits of D, then "e" and the small exponent e, so that neither its length nor its own
  // exponent can reach the library's limits.
  const char* from = form.text.data();
  const char* to = from + form.text.size();
  char buffer[max_significant_digits + 8];
  if (form.text.size() > 64) {
    char* at = buffer;
    for (const char c : integral) *at++ = c;
    for (const char c : fractional) *at++ = c;
    *at++ = 'e';
    from = buffer;
    to = std::to_chars(at, buffer + sizeof buffer, e).ptr;
  }
  float value = 0.0f;
  const auto [end, error] = std::from_chars(from, to, value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Left untouched by the library: at or above 1 it overflowed, below it underflowed.
    value = x + i > 0 ? infinity : 0.0f;
  }
  magnitude = value;
  return true;
}

}  // namespace

Expected<float, TargetParseError> parse_target(std::string_view text) noexcept {
  if (text.empty()) return TargetParseError{TargetParseErrorKind::Empty};
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  float magnitude = 0.0f;
  DecimalForm form;
  if (read_decimal(text, form)) {
    if (!convert(form, magnitude)) return TargetParseError{TargetParseErrorKind::Invalid};
  } else if (text == "inf") {
    magnitude = infinity;
  } else if (text == "NaN") {
    magnitude = std::numeric_limits<float>::quiet_NaN();
  } else {
    return TargetParseError{TargetParseErrorKind::Invalid};
  }
  // The sign is a bit set afterwards, so that "-0" and "-NaN" keep it.
  if (negative)
    magnitude = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | 0x80000000u);
  return magnitude;
}

void format_target(float value, std::string& out) { append_shortest(value, out); }

void format_binary64(double value, std::string& out) { append_shortest(value, out); }

}  // namespace gainscout
