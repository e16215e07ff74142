// Any text into parse_target; every accepted value survives format_target and parse_target.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "values/target_value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = gainscout::parse_target(text);
  if (!value) {
    // The Empty kind must be reported for empty text and for no other.
    if ((value.error().kind == gainscout::TargetParseErrorKind::Empty) != text.empty())
      std::abort();
    return 0;
  }
  std::string written;
  gainscout::format_target(value.value(), written);
  const auto again = gainscout::parse_target(written);
  if (!again) std::abort();
  const float first = value.value();
  const float second = again.value();
  // NaN is unequal even to itself, so it needs its own branch: it only has to come back as a NaN.
  if (std::isnan(first)) {
    if (!std::isnan(second)) std::abort();
  } else if (first != second || (first != 0 && std::signbit(first) != std::signbit(second))) {
    std::abort();
  }
  // Even the largest and smallest floats must be written out in plain digits, without an exponent
  // or a plus sign.
  if (written.find_first_of("eE+") != std::string::npos) std::abort();
  return 0;
}
