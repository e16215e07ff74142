#include "values/target_value.hpp"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

#include "values/decimal_range.hpp"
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

std::string_view without_leading_zeros(std::string_view digits) noexcept {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

std::string_view without_trailing_zeros(std::string_view digits) noexcept {
  const std::size_t last = digits.find_last_not_of('0');
  return last == std::string_view::npos ? std::string_view() : digits.substr(0, last + 1);
}

// A number reduced to the digits that carry its value: D x 10^e, where D is written by the I
// integral digits followed by the F fractional ones, and e = x - F. The value lies in
// [10^(x+I-1), 10^(x+I)), since D has no leading zero: either the integral digits start with a
// non-zero one, or there are none and the fractional digits do.
struct Significand {
  std::string_view integral;
  std::string_view fractional;
  std::int64_t x = 0;  // the written exponent, moved by the zeros that were dropped

  bool is_zero() const noexcept { return integral.empty() && fractional.empty(); }
  std::int64_t i() const noexcept { return static_cast<std::int64_t>(integral.size()); }
  std::int64_t f() const noexcept { return static_cast<std::int64_t>(fractional.size()); }
  std::int64_t e() const noexcept { return x - f(); }
};

// Drops the zeros that do not change the value: leading integral and trailing fractional zeros
// always; then, without integral digits, the leading fractional zeros (each lowers x by one), or,
// without fractional digits, the trailing integral zeros (each raises it by one). So 0.05 is 5
// with x = -1, and 1200 is 12 with x = 2.
Significand significand(const DecimalForm& form, std::int64_t x) noexcept {
  Significand s{without_leading_zeros(form.integral), without_trailing_zeros(form.fractional), x};
  if (s.integral.empty()) {
    const std::size_t zeros = s.fractional.size() - without_leading_zeros(s.fractional).size();
    s.fractional.remove_prefix(zeros);
    s.x -= static_cast<std::int64_t>(zeros);
  } else if (s.fractional.empty()) {
    const std::size_t zeros = s.integral.size() - without_trailing_zeros(s.integral).size();
    s.integral.remove_suffix(zeros);
    s.x += static_cast<std::int64_t>(zeros);
  }
  return s;
}

// A number whose digits reach too far below the point fails: I + F - e + 17 may not exceed
// this. Users can meet the limit, so it is part of what the program accepts, not a detail.
constexpr std::int64_t digit_limit = 375;
// The most significant digits an accepted number can have: either e >= 0, which with
// x + I <= 40 leaves at most 40, or e <= -1 and I + F - e + 17 <= 375, at most 375 - 17 - 1.
constexpr std::size_t max_significant_digits = digit_limit - 17 - 1;

// 10^10 = 2^10 x 5^10 with 5^10 = 9765625 below 2^24 is the largest power of ten that binary32
// holds exactly; 10^11 needs 5^11 = 48828125, too wide for its 24-bit significand.
constexpr float exact_powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                         1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

constexpr float infinity = std::numeric_limits<float>::infinity();

// D x 10^e from exact operands, when both are exact: D below 2^24, so that it fits the 24-bit
// significand, and |e| <= 10. The one rounding of the multiplication or division is then the
// correct one. This covers the usual targets (-16.0, -23.5, 6) without any table of big powers.
bool exact_shortcut(const Significand& s, float& magnitude) noexcept {
  const std::int64_t e = s.e();
  // A D below 2^24 has at most 8 digits; testing the count first also keeps the accumulation
  // below 10^8, within 32 bits.
  if (s.integral.size() + s.fractional.size() > 8 || e < -10 || e > 10) return false;
  std::uint32_t d = 0;
  for (const char c : s.integral) d = d * 10 + static_cast<std::uint32_t>(c - '0');
  for (const char c : s.fractional) d = d * 10 + static_cast<std::uint32_t>(c - '0');
  if (d >= (1u << 24)) return false;
  const auto exact = static_cast<float>(d);
  magnitude = e >= 0 ? exact * exact_powers_of_ten[e] : exact / exact_powers_of_ten[-e];
  return true;
}

// The standard library rounds correctly for any length. A text of at most 64 bytes is handed
// over as it is: the magnitude tests have put x + I within [-48, 40], and the zeros dropped are
// fewer than its bytes, so its written exponent is small too and the library reads it exactly.
// A longer one goes over as the digits of D, then "e" and e. The digit limit with e < 0,
// n - e + 17 <= 375, and e = (x + I) - n with x + I <= 40, give 2n <= 398: at most 199 digits
// (with e >= 0 the magnitude tests allow at most 40), and e within [-203, 40]. Neither its length
// nor its own exponent can reach the library's limits.
float library_conversion(std::string_view text, const Significand& s) noexcept {
  const char* from = text.data();
  const char* to = from + text.size();
  // At most 199 digits, "e", and a sign with at most three digits: well within the buffer, which
  // is sized for the digit limit's own bound (max_significant_digits).
  char buffer[max_significant_digits + 8];
  if (text.size() > 64) {
    char* at = buffer;
    for (const char c : s.integral) *at++ = c;
    for (const char c : s.fractional) *at++ = c;
    *at++ = 'e';
    from = buffer;
    to = std::to_chars(at, buffer + sizeof buffer, s.e()).ptr;
  }
  float value = 0.0f;
  const auto [end, error] = std::from_chars(from, to, value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Left untouched by the library.
    return is_too_large(std::string_view(from, static_cast<std::size_t>(to - from))) ? infinity
                                                                                     : 0.0f;
  }
  return value;
}

// Sets the magnitude of a number; false when it breaks the digit limit. The decisions come in a
// fixed order, because the digit limit (step 4) is part of what the program accepts: a number
// that steps 1 to 3 settle is never held to it.
bool convert(const DecimalForm& form, float& magnitude) noexcept {
  // Step 1: the exponent. One of 18 significant digits is at least 10^17, so it alone decides:
  // no text that a machine can hold has digits enough to bring the value back into range. A
  // shorter one fits 64 bits with room to spare for the adjustments of step 2.
  const std::string_view exponent = without_leading_zeros(form.exponent);
  if (exponent.size() >= 18) {
    const bool zero =
        form.exponent_negative || (all_zeros(form.integral) && all_zeros(form.fractional));
    magnitude = zero ? 0.0f : infinity;
    return true;
  }
  std::int64_t x = 0;
  for (const char c : exponent) x = x * 10 + (c - '0');
  if (form.exponent_negative) x = -x;

  // Step 2: the digits that carry the value. None left: the number is zero.
  const Significand s = significand(form, x);
  if (s.is_zero()) {
    magnitude = 0.0f;
    return true;
  }

  // Step 3: magnitude tests on [10^(x+I-1), 10^(x+I)). From 10^40 up the value is beyond the
  // largest finite binary32 (3.4e38), so it rounds to infinity; below 10^-49 it is under half
  // the smallest subnormal (2^-150, about 7e-46), so it rounds to zero. Neither bound is the
  // tightest (the value overflows from 10^39 up and underflows below 10^-46 already): they
  // mark which texts step 4 sees, and so which long ones it rejects.
  if (s.x + s.i() > 40) {
    magnitude = infinity;
    return true;
  }
  if (s.x + s.i() < -48) {
    magnitude = 0.0f;
    return true;
  }

  // Step 4: the digit limit, for digits below the point only; a long integer is never held
  // to it.
  const std::int64_t e = s.e();
  if (e < 0 && s.i() + s.f() - e + 17 > digit_limit) return false;

  // Step 5: the exact shortcut.
  if (exact_shortcut(s, magnitude)) return true;

  // Step 6: the library, for everything else.
  magnitude = library_conversion(form.text, s);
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
