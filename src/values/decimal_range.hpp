#pragma once

#include <string_view>

namespace gainscout {

// For a decimal that a conversion found outside the range of its binary format: whether it is
// too large (its magnitude is 1 or more) rather than too small. The conversions give infinity for
// the one and zero for the other, and the readers must tell which, since from_chars reports both
// alike. Takes an optional sign, digits with an optional "." and more digits, and an optional
// "e"/"E" with an optional sign and digits: the widest of the readers' grammars; reading stops at
// any other character. Only the power of ten of the first non-zero digit counts, so an exponent of
// any length saturates. A number without a non-zero digit is not too large. Never allocates.
bool is_too_large(std::string_view decimal) noexcept;

}  // namespace gainscout
