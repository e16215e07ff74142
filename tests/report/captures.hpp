#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "support/file_bytes.hpp"

namespace gainscout {

// ffmpeg's standard error for the same five-second tone, captured from real builds: 4.1 and 5.1
// end with the report, 7.1 and 9.0 print two more lines after it; the Windows builds write CRLF.
// capture.sh beside the captures makes them anew with the ffmpeg on PATH.
inline constexpr std::array<const char*, 5> capture_names{
    "ffmpeg-4.1-windows.stderr", "ffmpeg-5.1-linux.stderr", "ffmpeg-7.1-linux.stderr",
    "ffmpeg-7.1-windows.stderr", "ffmpeg-9.0-linux.stderr"};

// The bytes of a file under tests/fixtures/, or an empty text when it cannot be read.
inline std::string read_fixture(const std::string& relative_path) {
  return testing::read_file_bytes(std::string(GAINSCOUT_FIXTURES_DIR) + "/" + relative_path);
}

// The bytes of a capture, or an empty text when it cannot be read.
inline std::string read_capture(const char* name) {
  return read_fixture(std::string("ffmpeg-stderr/") + name);
}

}  // namespace gainscout
