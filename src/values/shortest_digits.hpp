#pragma once

#include <string>

namespace gainscout {

// The text behind format_target and format_binary64: NaN, inf, -inf and 0 for the special
// values; otherwise the fewest significant digits that read back (correctly rounded, ties to
// even) to the same value, the nearest of those, and the one of larger magnitude when two are
// equally near, written without exponent. Allocates only when `out` must grow.
void append_shortest(float value, std::string& out);
void append_shortest(double value, std::string& out);

}  // namespace gainscout
