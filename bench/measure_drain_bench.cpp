// The measurement pass on a large standard error (typical ffmpeg warning lines written by the
// fake ffmpeg), against a plain drain of the same output through a pipe that reads into a
// 64 KiB buffer and throws the bytes away: the time of both, and the peak memory of the pass.
//
// The same two over ffmpeg's stats line as a terminal shows it redrawn, one state after each
// warning line: a plain drain, and the pieces going through the line tail and the progress
// meter as on a terminal (the meter's lines counted, not shown).
//
// The fake is found through GAINSCOUT_FAKE_FFMPEG_DIR, or beside this program in the build
// tree; GAINSCOUT_DRAIN_MIB sets the size of the text (256 by default). bench/drain.sh runs it.
// The times are wall-clock times: most of the work happens in the child.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "measure/error_stream.hpp"
#include "measure/measurement_pass.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string fake_directory() {
  if (const char* directory = std::getenv("GAINSCOUT_FAKE_FFMPEG_DIR")) return directory;
  return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "tests" / "support" /
          "fake-ffmpeg")
      .string();
}

std::size_t text_size() {
  const char* mebibytes = std::getenv("GAINSCOUT_DRAIN_MIB");
  return (mebibytes == nullptr ? 256u : std::strtoull(mebibytes, nullptr, 10)) << 20;
}

// The fake writes the warning lines to standard error and nothing to standard output.
void prepare_fake() {
  ::setenv("FAKE_FFMPEG_STDERR_BYTES", std::to_string(text_size()).c_str(), 1);
  const std::string path = fake_directory() + ":" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
}

// Starts the fake with standard input and output on the null device and standard error into
// a pipe, hands the reading end to `read_all`, and waits for the fake.
template <typename Reader>
bool run_fake(const std::string& program, Reader read_all) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  char* words[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t child = 0;
  const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, words, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (error != 0) {
    ::close(ends[0]);
    return false;
  }
  const bool complete = read_all(ends[0]);
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return complete;
}

// The least a reader can do: read the pipe into one small buffer until it ends.
void PlainDrain(benchmark::State& state) {
  prepare_fake();
  const std::string program = fake_directory() + "/ffmpeg";
  for (auto _ : state) {
    const bool complete = run_fake(program, [](int pipe) {
      static char buffer[64 * 1024];
      std::size_t total = 0;
      for (ssize_t count; (count = ::read(pipe, buffer, sizeof buffer)) > 0;) {
        total += static_cast<std::size_t>(count);
      }
      return total == text_size();
    });
    if (!complete) return state.SkipWithError("the drain failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text_size()));
}

void MeasurementPass(benchmark::State& state) {
  prepare_fake();
  gainscout::RunSettings settings;
  settings.input = "input.flac";
  for (auto _ : state) {
    const gainscout::DiagnosticTail tail = gainscout::run_measurement_pass(settings);
    benchmark::DoNotOptimize(tail.report_lines.data());
    if (tail.line_count == 0) return state.SkipWithError("the pass lost its lines");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text_size()));
  // The peak of the whole benchmark process, the few MiB that the program itself occupies
  // included: the pass keeps only the tail of the text, and the drain needs next to nothing.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
  state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
  state.counters["peak_per_text"] = peak / static_cast<double>(text_size());
}

// The lines of the stats benchmarks, in a file for the fake to repeat.
void prepare_stats_lines() {
  static const std::string path = [] {
    const std::string file = (fs::temp_directory_path() / "gainscout-bench-stats").string();
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
      const std::string block =
          "[mp3float @ 0x55d1c0a4b400] overread, skip -5 enddists: -3 -3\n"
          "size=N/A time=00:01:27.20 bitrate=N/A speed=17.2x    \r";
      std::fwrite(block.data(), 1, block.size(), out);
      std::fclose(out);
    }
    return file;
  }();
  ::setenv("FAKE_FFMPEG_LINES_FILE", path.c_str(), 1);
}

std::size_t plain_read(int pipe, const std::function<void(std::string_view)>& take) {
  static char buffer[64 * 1024];
  std::size_t total = 0;
  for (ssize_t count; (count = ::read(pipe, buffer, sizeof buffer)) > 0;) {
    take(std::string_view(buffer, static_cast<std::size_t>(count)));
    total += static_cast<std::size_t>(count);
  }
  return total;
}

void PlainDrainOfStats(benchmark::State& state) {
  prepare_fake();
  prepare_stats_lines();
  const std::string program = fake_directory() + "/ffmpeg";
  for (auto _ : state) {
    const bool complete = run_fake(
        program, [](int pipe) { return plain_read(pipe, [](std::string_view) {}) == text_size(); });
    if (!complete) return state.SkipWithError("the drain failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text_size()));
}

void ProgressOfStats(benchmark::State& state) {
  prepare_fake();
  prepare_stats_lines();
  const std::string program = fake_directory() + "/ffmpeg";
  std::size_t drawn = 0;
  for (auto _ : state) {
    const bool complete = run_fake(program, [&](int pipe) {
      gainscout::ErrorStream stream("input.flac",
                                    std::make_unique<gainscout::ProgressMeter>(
                                        gainscout::ProgressMeter::Clock::now(), 80, "\r\x1B[K",
                                        [&](std::string_view text) { drawn += text.size(); }));
      const std::size_t total =
          plain_read(pipe, [&](std::string_view piece) { stream.feed(piece); });
      benchmark::DoNotOptimize(stream.finish().line_count);
      return total == text_size();
    });
    if (!complete) return state.SkipWithError("the drain failed");
  }
  state.counters["drawn_bytes"] = static_cast<double>(drawn);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text_size()));
}

BENCHMARK(PlainDrain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(MeasurementPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PlainDrainOfStats)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ProgressOfStats)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
