#pragma once

// The test side of the fake ffmpeg (fake_ffmpeg.cpp): the variables that steer it, and what it
// wrote to FAKE_FFMPEG_RECORD, entries of a key, a space, the value's length in bytes and a line
// end, then the value and a line end.

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.hpp"

namespace gainscout::testing {

// Every variable that steers the fake, for a test to clear those it does not set.
inline constexpr const char* fake_ffmpeg_settings[] = {
    "FAKE_FFMPEG_RECORD",       "FAKE_FFMPEG_STDERR_BYTES",
    "FAKE_FFMPEG_STDERR_FILE",  "FAKE_FFMPEG_STDOUT_BYTES",
    "FAKE_FFMPEG_STDOUT_FILE",  "FAKE_FFMPEG_LINES_FILE",
    "FAKE_FFMPEG_GRANDCHILD",   "FAKE_FFMPEG_GRANDCHILD_STDERR_FILE",
    "FAKE_FFMPEG_SIGNAL",       "FAKE_FFMPEG_EXIT",
    "FAKE_FFMPEG_EMPTY_WRITES", "FAKE_FFMPEG_HANDLE",
    "FAKE_FFMPEG_STDERR_PACE",
};

struct FakeFfmpegRecord {
  std::vector<std::string> arguments;  // the program name first
  std::string command_line;  // Windows only: the whole command line the child was given, UTF-8
  std::string program;       // Windows only: the path of the program file that ran, UTF-8
  std::string handle;        // Windows only: what FAKE_FFMPEG_HANDLE's value names in the child
  std::string directory;
  std::string input;  // "end of file", "data", "waiting" or "error"; Windows: "console", "none"
  std::vector<int> descriptors;
  std::string sigpipe;       // "ignored" or "default"; empty where there are no signals
  std::vector<int> blocked;  // the signals blocked at the start
};

inline FakeFfmpegRecord read_fake_ffmpeg_record(const std::filesystem::path& path) {
  const std::string text = read_file_bytes(path.string());
  FakeFfmpegRecord record;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::size_t line_end = text.find('\n', space);
    if (space == std::string::npos || line_end == std::string::npos) break;
    const std::string key = text.substr(at, space - at);
    const std::size_t length = std::stoul(text.substr(space + 1, line_end - space - 1));
    const std::string value = text.substr(line_end + 1, length);
    at = line_end + 1 + length + 1;
    if (key == "argument") record.arguments.push_back(value);
    if (key == "command_line") record.command_line = value;
    if (key == "program") record.program = value;
    if (key == "directory") record.directory = value;
    if (key == "input") record.input = value;
    if (key == "descriptor") record.descriptors.push_back(std::stoi(value));
    if (key == "handle") record.handle = value;
    if (key == "sigpipe") record.sigpipe = value;
    if (key == "blocked") record.blocked.push_back(std::stoi(value));
  }
  return record;
}

}  // namespace gainscout::testing
