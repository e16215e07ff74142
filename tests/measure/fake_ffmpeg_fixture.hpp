#pragma once

// What the tests of the measurement pass share on every platform, and what each platform's test
// file provides them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "run_settings.hpp"
#include "support/environment.hpp"
#include "support/fake_ffmpeg_record.hpp"

namespace gainscout::testing {

namespace fs = std::filesystem;

inline fs::path make_temporary_directory() {
  std::random_device random;
  for (;;) {
    const fs::path path =
        fs::temp_directory_path() / ("gainscout-measure-" + std::to_string(random()));
    if (fs::create_directory(path)) return fs::canonical(path);
  }
}

inline void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline RunSettings settings_for(std::string input) {
  RunSettings settings;
  settings.input = std::move(input);
  settings.targets.i = -23.5f;
  settings.targets.lra = 7.0f;
  settings.targets.tp = -2.0f;
  return settings;
}

// The fake's folder, absolute as the system takes it. A cross build names it as the build
// machine does, and under wine a path from "/" lacks a drive: a PATH entry of that form is
// relative to the current drive, and the search leaves it out. The drive is taken once, from
// the folder that the tests start in, which holds the build; tests move to folders elsewhere.
inline const fs::path& fake_ffmpeg_directory() {
  static const fs::path directory = fs::absolute(GAINSCOUT_FAKE_FFMPEG_DIR);
  return directory;
}

// A way for the fake to end: the variable that asks for it, and its value.
struct FakeFfmpegEnding {
  const char* setting;
  const char* value;
};

// The endings that only this platform has besides an exit status: signals on POSIX, the exit
// code of a crash on Windows. Defined in measurement_pass_<platform>_test.cpp.
std::vector<FakeFfmpegEnding> platform_endings();

// While it lives, this test program's standard input is a pipe that holds `bytes` and whose
// writer stays open, as when the tool runs in a script fed through a pipe: a child that
// inherited that input would find data there instead of the end of file. Defined in
// measurement_pass_<platform>_test.cpp.
class StandardInputHolding {
 public:
  explicit StandardInputHolding(std::string_view bytes);
  ~StandardInputHolding();
  StandardInputHolding(const StandardInputHolding&) = delete;
  StandardInputHolding& operator=(const StandardInputHolding&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Puts the fake ffmpeg first on PATH for one test, in a directory of its own, with none of the
// caller's variables steering it, and reads what it recorded of how it was started.
class FakeFfmpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = make_temporary_directory();
    // Whatever steers the fake comes from the test itself, never from the caller's environment.
    for (const char* name : fake_ffmpeg_settings) set(name, std::nullopt);
    set("PATH", fake_ffmpeg_directory().string() + path_separator + variable("PATH").value_or(""));
    set("FAKE_FFMPEG_RECORD", record_path().string());
  }

  void TearDown() override {
    fs::current_path(starting_directory_);
    // Newest first, so that a variable set twice gets its original value back.
    while (!variables_.empty()) variables_.pop_back();
    fs::remove_all(directory_);
  }

  // Set until the end of the test.
  void set(const std::string& name, const std::optional<std::string>& value) {
    variables_.push_back(std::make_unique<ScopedVariable>(name, value));
  }

  fs::path file(std::string_view name, std::string_view bytes) {
    const fs::path path = directory_ / name;
    write_file(path, bytes);
    return path;
  }

  fs::path record_path() const { return directory_ / "record"; }
  FakeFfmpegRecord record() const { return read_fake_ffmpeg_record(record_path()); }

  fs::path directory_;
  fs::path starting_directory_ = fs::current_path();
  std::vector<std::unique_ptr<ScopedVariable>> variables_;
};

}  // namespace gainscout::testing
