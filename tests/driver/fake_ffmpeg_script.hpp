#pragma once

// A temporary directory whose ffmpeg is a shell script: by default it marks that it was started,
// replays a file on standard error and exits with $FAKE_EXIT. Tests that need another behaviour
// give the script's body.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/subprocess.hpp"

namespace gainscout::testing {

// What gainscout prints for the ffmpeg 5.1 capture with the default targets.
inline constexpr const char* default_options =
    "-af loudnorm=linear=true:I=-16:LRA=6:TP=-1:measured_I=-21.75:measured_TP=-21.07:"
    "measured_LRA=0.00:measured_thresh=-31.75:offset=0.03:print_format=summary";

inline std::string fixture(const char* name) {
  return std::string(GAINSCOUT_FIXTURES_DIR) + "/ffmpeg-stderr/" + name;
}

class FakeFfmpeg {
 public:
  static constexpr const char* replaying =
      ": > \"$FAKE_STARTED\"\n"
      "[ -n \"$FAKE_STDERR\" ] && cat \"$FAKE_STDERR\" >&2\n"
      "exit ${FAKE_EXIT:-0}\n";

  explicit FakeFfmpeg(const std::string& body = replaying)
      : directory_(
            std::filesystem::temp_directory_path() /
            ("gainscout-driver-" + std::to_string(getpid()) + "-" + std::to_string(counter_++))) {
    std::filesystem::create_directories(directory_);
    const std::filesystem::path script = directory_ / "ffmpeg";
    std::ofstream(script) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  ~FakeFfmpeg() { std::filesystem::remove_all(directory_); }
  FakeFfmpeg(const FakeFfmpeg&) = delete;
  FakeFfmpeg& operator=(const FakeFfmpeg&) = delete;

  // gainscout with these words, this directory alone on PATH, replaying the ffmpeg 5.1 capture.
  ProcessOptions options(
      const std::vector<std::string>& words,
      const std::string& stderr_file = fixture("ffmpeg-5.1-linux.stderr")) const {
    ProcessOptions options;
    options.program = GAINSCOUT_BINARY;
    options.arguments = {"gainscout"};
    options.arguments.insert(options.arguments.end(), words.begin(), words.end());
    options.environment = {{"PATH", directory_.string() + ":/usr/bin:/bin"},
                           {"FAKE_STARTED", started_file().string()},
                           {"FAKE_STDERR", stderr_file}};
    return options;
  }

  bool started() const { return std::filesystem::exists(started_file()); }
  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path started_file() const { return directory_ / "started"; }

  static inline int counter_ = 0;
  std::filesystem::path directory_;
};

}  // namespace gainscout::testing
