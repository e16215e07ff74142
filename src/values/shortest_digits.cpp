#include "values/shortest_digits.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gainscout {
namespace {

template <typename Float>
struct FloatTraits;

template <>
struct FloatTraits<float> {
  using Bits = std::uint32_t;
  static constexpr int fraction_bits = 23;
  static constexpr int exponent_bias = 127;
  static constexpr int max_digits = 9;
  // Written as 0.d1...dn x 10^k, the smallest subnormal (1.4e-45) has k = -44 and the largest
  // finite value (3.4e38) k = 39.
  static constexpr int min_k = -44;
  static constexpr int max_k = 39;
};

template <>
struct FloatTraits<double> {
  using Bits = std::uint64_t;
  static constexpr int fraction_bits = 52;
  static constexpr int exponent_bias = 1023;
  static constexpr int max_digits = 17;
  static constexpr int min_k = -323;  // 4.9e-324
  static constexpr int max_k = 309;   // 1.8e308
};

// The longest text: a sign and either "0.", -min_k zeros and all digits, or max_k digits.
template <typename Float>
constexpr std::size_t max_text_length() {
  using T = FloatTraits<Float>;
  return 1 + static_cast<std::size_t>(
                 2 - T::min_k + T::max_digits > T::max_k ? 2 - T::min_k + T::max_digits : T::max_k);
}

constexpr std::uint64_t powers_of_five[] = {1ull,
                                            5ull,
                                            25ull,
                                            125ull,
                                            625ull,
                                            3125ull,
                                            15625ull,
                                            78125ull,
                                            390625ull,
                                            1953125ull,
                                            9765625ull,
                                            48828125ull,
                                            244140625ull,
                                            1220703125ull,
                                            6103515625ull,
                                            30517578125ull,
                                            152587890625ull,
                                            762939453125ull,
                                            3814697265625ull,
                                            19073486328125ull,
                                            95367431640625ull,
                                            476837158203125ull,
                                            2384185791015625ull,
                                            11920928955078125ull,
                                            59604644775390625ull,
                                            298023223876953125ull,
                                            1490116119384765625ull,
                                            7450580596923828125ull};
constexpr int powers_of_five_count = sizeof powers_of_five / sizeof powers_of_five[0];

// The shortest digits d1...dn of a positive finite value, read as 0.d1...dn x 10^k. The digit
// array is longer than any digit string so that the layout can copy it in fixed-size blocks.
constexpr std::size_t digit_block = 24;

struct Digits {
  char digit[2 * digit_block];
  int count;
  int k;
};

// Whether the positive value is exactly halfway between C x 10^p and (C + 1) x 10^p, decided on
// integers. The midpoint is (2C + 1) x 5^p x 2^(p-1) with an odd first factor, and the value is
// m x 2^q with m odd, so they are equal exactly when q = p - 1 and m = (2C + 1) x 5^p.
template <typename Float>
bool is_midpoint_above(Float magnitude, const Digits& digits, int p) noexcept {
  using T = FloatTraits<Float>;
  using Bits = typename T::Bits;
  const Bits bits = std::bit_cast<Bits>(magnitude);
  const Bits fraction = bits & ((Bits{1} << T::fraction_bits) - 1);
  const int biased = static_cast<int>(bits >> T::fraction_bits);
  std::uint64_t m = biased == 0 ? fraction : fraction | (Bits{1} << T::fraction_bits);
  int q = (biased == 0 ? 1 : biased) - T::exponent_bias - T::fraction_bits;
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  q += zeros;
  if (q != p - 1) return false;
  std::uint64_t c = 0;
  for (int i = 0; i < digits.count; ++i) {
    c = c * 10 + static_cast<std::uint64_t>(digits.digit[i] - '0');
  }
  // 2C + 1 stays below 2^58 (C has at most 17 digits); a product that overflows 64 bits is
  // larger than either side can be, so it means "not equal".
  const std::uint64_t odd = 2 * c + 1;
  std::uint64_t product = 0;
  if (p >= 0) {
    return p < powers_of_five_count && !__builtin_mul_overflow(odd, powers_of_five[p], &product) &&
           product == m;
  }
  return -p < powers_of_five_count && !__builtin_mul_overflow(m, powers_of_five[-p], &product) &&
         product == odd;
}

template <typename Float>
Digits shortest_digits(Float magnitude) noexcept {
  // The library's shortest form is the fewest digits that read back, and the nearest of them;
  // only its choice between two equally near candidates (the even last digit) differs.
  char text[48] = {};
  const char* const end =
      std::to_chars(text, text + 32, magnitude, std::chars_format::scientific).ptr;
  // "d.ddde-dd" or "de+dd"; binary64 beyond 10^99 has three exponent digits.
  const char* const e = end[-4] == 'e' ? end - 4 : end - 5;
  int exponent = (e[2] - '0') * 10 + (e[3] - '0');
  if (e + 5 == end) exponent = exponent * 10 + (e[4] - '0');
  if (e[1] == '-') exponent = -exponent;

  Digits digits{};
  digits.digit[0] = text[0];
  std::memcpy(digits.digit + 1, text + 2, digit_block);
  digits.count = e - text > 1 ? static_cast<int>(e - text - 1) : 1;
  digits.k = exponent + 1;
  // The library picked the smaller of two equally near candidates: take the larger. Its last
  // digit was even in that case, so adding one never carries.
  if (is_midpoint_above(magnitude, digits, digits.k - digits.count)) {
    ++digits.digit[digits.count - 1];
  }
  return digits;
}

// Runs of zeros are written in one fixed-size block when the type's longest run fits in it.
template <typename Float>
void write_zeros(char* at, int count) noexcept {
  constexpr int longest = FloatTraits<Float>::max_k > -FloatTraits<Float>::min_k
                              ? FloatTraits<Float>::max_k
                              : -FloatTraits<Float>::min_k;
  if constexpr (longest <= 48) {
    std::memset(at, '0', 48);
  } else {
    std::memset(at, '0', static_cast<std::size_t>(count));
  }
}

char* write_integer(char* at, std::uint64_t n) noexcept {
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count != 0) *at++ = reversed[--count];
  return at;
}

template <typename Float>
void append(Float value, std::string& out) {
  using T = FloatTraits<Float>;
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  if (value == 0) {
    out += '0';
    return;
  }
  // Room beyond the longest text for the fixed-size blocks.
  char text[max_text_length<Float>() + 2 * digit_block + 48];
  char* at = text;
  if (value < 0) *at++ = '-';
  const Float magnitude = std::fabs(value);

  // Below 2^(fraction_bits + 1) neighbouring values are at most 1 apart, so an integer needs
  // every one of its digits, and it is itself the nearest: write it as it is. This is the path
  // of the usual targets.
  constexpr auto integer_limit = static_cast<Float>(std::uint64_t{1} << (T::fraction_bits + 1));
  if (magnitude < integer_limit) {
    const auto n = static_cast<std::uint64_t>(magnitude);
    if (static_cast<Float>(n) == magnitude) {
      at = write_integer(at, n);
      out.append(text, static_cast<std::size_t>(at - text));
      return;
    }
  }

  const Digits digits = shortest_digits(magnitude);
  const int n = digits.count;
  const int k = digits.k;
  if (k <= 0) {
    *at++ = '0';
    *at++ = '.';
    write_zeros<Float>(at, -k);
    at += -k;
    std::memcpy(at, digits.digit, digit_block);
    at += n;
  } else if (k < n) {
    std::memcpy(at, digits.digit, digit_block);
    at[k] = '.';
    std::memcpy(at + k + 1, digits.digit + k, digit_block);
    at += n + 1;
  } else {
    std::memcpy(at, digits.digit, digit_block);
    at += n;
    write_zeros<Float>(at, k - n);
    at += k - n;
  }
  out.append(text, static_cast<std::size_t>(at - text));
}

}  // namespace

void append_shortest(float value, std::string& out) { append(value, out); }

void append_shortest(double value, std::string& out) { append(value, out); }

}  // namespace gainscout
