#pragma once

#include <cstdio>
#include <string>

namespace gainscout::testing {

// The bytes of a file, or an empty text when it cannot be read.
inline std::string read_file_bytes(const std::string& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(file);
  }
  return bytes;
}

}  // namespace gainscout::testing
