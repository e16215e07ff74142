#pragma once

#include <string>
#include <string_view>

namespace gainscout::testing {

// Bytes in hex ("E2 82 AC"), for test names that CTest shows: stable and plain whatever the
// bytes are.
inline std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const char byte : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[static_cast<unsigned char>(byte) >> 4];
    text += digits[static_cast<unsigned char>(byte) & 0xF];
  }
  return text.empty() ? "empty" : text;
}

}  // namespace gainscout::testing
