#pragma once

#include <optional>
#include <string_view>

namespace gainscout {

// Reads an option value the way loudnorm's option parser reads a number: whitespace anywhere is
// dropped, one sign is taken, then a decimal number with an optional exponent, or inf, infinity
// or nan in any case. NaN is no number to it, so a text that reads as NaN gives nothing, as does
// every text of another shape. Covers every text a loudnorm report holds (%.2f of a double:
// -21.75, -0.00, -inf, inf, nan, -nan); ffmpeg also evaluates arithmetic, SI suffixes, hex and
// named constants, which this reads as no number. No range is checked. Allocates a copy of the
// text without its whitespace.
std::optional<double> read_loudnorm_number(std::string_view text);

}  // namespace gainscout
