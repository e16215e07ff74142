/*
 * Computes with unsigned integers held as 32-bit words, least significant first, and writes m x
 * 2^q as an exact decimal string. The changing operations work in place and return the object, so
 * calls can be chained. They leave no zero word at the top, which compare, is_zero and decimal
 * rely on. The caller must keep results within the fixed capacity.
 */
#pragma once

// Exact integer arithmetic for the value tests: big enough for every binary32 value scaled to an
// integer, fixed in size so that the scans allocate nothing per value. Deliberately plain
// (schoolbook, one word at a time): it is the reference the conversions are checked against.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace gainscout::exact {

class BigNumber {
 public:
  static constexpr std::size_t capacity =
      24;  // 768 bits: every binary32 value times 10^60, and 5^171 x 2^46

  BigNumber() = default;
  explicit BigNumber(std::uint64_t value) {
    words_[0] = static_cast<std::uint32_t>(value);
    words_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = words_[1] != 0 ? 2 : words_[0] != 0 ? 1 : 0;
  }

  BigNumber& multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      // Cannot overflow: (2^32 - 1)^2 plus a carry of 2^32 - 1 is 2^64 - 2^32.
      const std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
      words_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) words_[size_++] = static_cast<std::uint32_t>(carry);
    trim();
    return *this;
  }

  BigNumber& multiply_power_of_ten(int exponent) {
    for (; exponent >= 9; exponent -= 9) multiply(1000000000u);
    for (; exponent > 0; --exponent) multiply(10u);
    return *this;
  }

  BigNumber& multiply_power_of_five(int exponent) {
    // 5^13 is the largest power of five that fits a 32-bit factor.
    for (; exponent >= 13; exponent -= 13) multiply(1220703125u);
    for (; exponent > 0; --exponent) multiply(5u);
    return *this;
  }

  BigNumber& shift_left(int bits) {
    if (size_ == 0) return *this;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = bits % 32;
    std::array<std::uint32_t, capacity> shifted{};
    for (std::size_t i = 0; i < size_; ++i) {
      // The 64-bit word keeps the bits pushed out of the lower half for the next word up. Shifting
      // 1 by 37 gives whole 1 and part 5, so word 1 becomes 32.
      const std::uint64_t word = std::uint64_t{words_[i]} << part;
      shifted[i + whole] |= static_cast<std::uint32_t>(word);
      if (i + whole + 1 < capacity)
        shifted[i + whole + 1] |= static_cast<std::uint32_t>(word >> 32);
    }
    words_ = shifted;
    size_ = std::min(size_ + whole + 1, capacity);
    trim();
    return *this;
  }

  BigNumber& add(const BigNumber& other) {
    std::uint64_t carry = 0;
    const std::size_t size = std::max(size_, other.size_);
    for (std::size_t i = 0; i < size; ++i) {
      // Reads past the shorter number's size_, where the words are zero.
      const std::uint64_t sum = std::uint64_t{words_[i]} + other.words_[i] + carry;
      words_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    size_ = size;
    if (carry != 0) words_[size_++] = static_cast<std::uint32_t>(carry);
    return *this;
  }

  // Requires other <= *this.
  BigNumber& subtract(const BigNumber& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      std::int64_t difference = std::int64_t{words_[i]} - other.words_[i] - borrow;
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += std::int64_t{1} << 32;
      words_[i] = static_cast<std::uint32_t>(difference);
    }
    trim();
    return *this;
  }

  // -1, 0 or 1.
  friend int compare(const BigNumber& a, const BigNumber& b) {
    // With no zero words at the top, the number with more words is the larger.
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (std::size_t i = a.size_; i-- > 0;) {
      if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
    }
    return 0;
  }

  bool is_zero() const { return size_ == 0; }

  std::string decimal() const {
    if (size_ == 0) return "0";
    BigNumber rest = *this;
    std::string reversed;
    // Each pass divides by 10^9 and appends the remainder as nine digits, lowest first. 1000000005
    // gives "500000000", then "100000000"; the padding zeros at the end go before the string is
    // reversed.
    while (!rest.is_zero()) {
      std::uint64_t remainder = 0;
      for (std::size_t i = rest.size_; i-- > 0;) {
        const std::uint64_t current = (remainder << 32) | rest.words_[i];
        rest.words_[i] = static_cast<std::uint32_t>(current / 1000000000u);
        remainder = current % 1000000000u;
      }
      rest.trim();
      for (int digit = 0; digit < 9; ++digit) {
        reversed += static_cast<char>('0' + remainder % 10);
        remainder /= 10;
      }
    }
    while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
    return std::string(reversed.rbegin(), reversed.rend());
  }

 private:
  void trim() {
    while (size_ > 0 && words_[size_ - 1] == 0) --size_;
  }

  // Words from size_ upwards stay zero; zero itself has size_ 0.
  std::array<std::uint32_t, capacity> words_{};
  std::size_t size_ = 0;
};

// The exact value of m x 2^q in plain decimal notation, without exponent: "1048576.25",
// "0.0000...0001401298464324817070923729583289916131280...".
inline std::string exact_decimal(std::uint64_t m, int q) {
  BigNumber number(m);
  if (q >= 0) return number.shift_left(q).decimal();
  // m / 2^k equals m x 5^k / 10^k, so the digits of m x 5^k need only a point k places from the
  // right.
  std::string digits = number.multiply_power_of_five(-q).decimal();
  const auto fraction_length = static_cast<std::size_t>(-q);
  if (digits.size() <= fraction_length) {
    // Pads so that one zero stands before the point: 1 x 2^-4 gives "625", then "00625", then
    // "0.0625".
    digits.insert(0, fraction_length - digits.size() + 1, '0');
  }
  digits.insert(digits.size() - fraction_length, 1, '.');
  while (digits.back() == '0') digits.pop_back();
  // A whole result loses its point too: 4 x 2^-2 goes from "1.00" to "1." to "1".
  if (digits.back() == '.') digits.pop_back();
  return digits;
}

}  // namespace gainscout::exact
