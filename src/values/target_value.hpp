#pragma once

#include <string>
#include <string_view>

#include "expected.hpp"

namespace gainscout {

// The three targets of a run as parse_target gave them, with no range enforced: the integrated
// loudness I in LUFS, the loudness range LRA in LU and the true peak TP in dBTP.
struct Targets {
  float i = 0;
  float lra = 0;
  float tp = 0;
};

enum class TargetParseErrorKind { Empty, Invalid };

struct TargetParseError {
  TargetParseErrorKind kind;

  // "cannot parse float from empty string" or "invalid float literal".
  std::string_view message() const noexcept;

  // The structured form carried by fatal reports: TargetParseError { kind: Invalid }
  std::string description() const;
};

// Converts a target text to the nearest binary32 value, ties to even, for any number of digits.
// Accepts an optional sign, then digits with an optional "." and an optional exponent, or the
// exact words "inf" and "NaN"; rejects everything else, blanks and locale forms included, and
// numbers whose digits reach too far below the decimal point. Overflow gives infinity and
// underflow zero. Works on views into the text and never allocates.
Expected<float, TargetParseError> parse_target(std::string_view text) noexcept;

// Appends the shortest decimal text that parse_target reads back as the same value (the larger
// of two equally near candidates on a tie), without exponent: -16, 0.1, 1048576.3, inf, -inf,
// NaN, 0. Allocates only when `out` must grow.
void format_target(float value, std::string& out);

// The same layout for a binary64 value: the fewest significant digits (at most 17) that read
// back, correctly rounded, as the same binary64 value, without exponent, so that 1e300 takes
// 301 characters. Shows the numbers of the report reader's invalid-type message and of the
// linearity warnings (loudnorm's ranges, a peak and a gain). Allocates only when `out` must
// grow.
void format_binary64(double value, std::string& out);

}  // namespace gainscout
