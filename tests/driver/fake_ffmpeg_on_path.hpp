#pragma once

// The built program run with the fake ffmpeg (tests/support/fake_ffmpeg.cpp) first on PATH. By
// default the fake replays a captured report on standard error and exits with status 0; a test
// steers it further through the FAKE_FFMPEG_* variables of the options. Each FakeFfmpeg has a
// temporary directory of its own for the fake's record and the files a test hands it. POSIX only.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_ffmpeg_record.hpp"
#include "support/file_bytes.hpp"
#include "support/subprocess.hpp"

namespace gainscout::testing {

// What gainscout prints for the ffmpeg 5.1 capture with the default targets.
inline constexpr const char* default_options =
    "-af loudnorm=linear=true:I=-16:LRA=6:TP=-1:measured_I=-21.75:measured_TP=-21.07:"
    "measured_LRA=0.00:measured_thresh=-31.75:offset=0.03:print_format=summary";

// What it warns of on standard error for that capture, a steady tone: loudnorm takes its
// loudness range of 0.00 for one not measured and normalizes it dynamically.
inline constexpr const char* default_warning =
    "gainscout: warning: in.wav: loudnorm will normalize dynamically whatever the targets: it "
    "takes a measured loudness range of 0.00 for not measured (a steady tone or near-silence)\n"
    "gainscout: warning: in.wav: loudnorm's dynamic mode resamples to 192 kHz, which a WAV or "
    "FLAC output keeps: add -ar 44100 (the input's rate) to the second pass\n";

inline std::string fixture(const char* name) {
  return std::string(GAINSCOUT_FIXTURES_DIR) + "/ffmpeg-stderr/" + name;
}

inline std::string contents_of(const std::string& path) { return testing::read_file_bytes(path); }

class FakeFfmpeg {
 public:
  FakeFfmpeg()
      : directory_(
            std::filesystem::temp_directory_path() /
            ("gainscout-driver-" + std::to_string(getpid()) + "-" + std::to_string(counter_++))) {
    std::filesystem::create_directories(directory_);
  }
  ~FakeFfmpeg() { std::filesystem::remove_all(directory_); }
  FakeFfmpeg(const FakeFfmpeg&) = delete;
  FakeFfmpeg& operator=(const FakeFfmpeg&) = delete;

  // gainscout with these words, the fake's directory first on PATH, replaying the file on
  // standard error (the ffmpeg 5.1 capture unless told otherwise; "" for nothing).
  ProcessOptions options(
      const std::vector<std::string>& words,
      const std::string& stderr_file = fixture("ffmpeg-5.1-linux.stderr")) const {
    ProcessOptions options;
    options.program = GAINSCOUT_BINARY;
    options.arguments = {"gainscout"};
    options.arguments.insert(options.arguments.end(), words.begin(), words.end());
    // Whatever steers the fake comes from the test, never from the caller's environment; the
    // fake takes an empty value for an unset one.
    for (const char* name : fake_ffmpeg_settings) options.environment[name] = "";
    options.environment["PATH"] = std::string(GAINSCOUT_FAKE_FFMPEG_DIR) + ":/usr/bin:/bin";
    options.environment["FAKE_FFMPEG_RECORD"] = record_file().string();
    options.environment["FAKE_FFMPEG_STDERR_FILE"] = stderr_file;
    return options;
  }

  // Writes the bytes to a file of this name in the directory and returns its path.
  std::string file(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path path = directory_ / name;
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Whether the fake was started: it writes its record first thing.
  bool started() const { return std::filesystem::exists(record_file()); }
  // How it was started: its arguments, its standard input, its descriptors.
  FakeFfmpegRecord record() const { return read_fake_ffmpeg_record(record_file()); }
  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path record_file() const { return directory_ / "record"; }

  static inline int counter_ = 0;
  std::filesystem::path directory_;
};

}  // namespace gainscout::testing
