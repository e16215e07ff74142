#include "folder/folder_run.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/file_measurement.hpp"
#include "folder/folder_command_line.hpp"
#include "folder/folder_progress.hpp"
#include "folder/media_scan.hpp"
#include "folder/output_encoding.hpp"
#include "measure/line_tail.hpp"
#include "measure/progress.hpp"
#include "report/input_warning.hpp"
#include "report/linearity_warning.hpp"
#include "report/second_pass.hpp"
#include "system/child_group.hpp"
#include "system/child_process.hpp"
#include "system/interrupt_watch.hpp"
#include "system/standard_streams.hpp"
#include "system/system_error.hpp"
#include "system/terminal.hpp"
#include "text/quoted_text.hpp"

namespace gainscout {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view program = "gainscout-folder";

// How one file ended.
enum class Result { Done, LeftAlone, Failed, Interrupted };

struct Outcome {
  Result result = Result::Failed;
  bool warned = false;
};

// Says what is wrong and returns status 2; with `usage`, the usage line follows.
int cannot_start(std::string_view message, std::string_view notes = {}, bool usage = false) {
  std::string text = std::string(program) + ": error: " + std::string(message) + "\n";
  text += notes;
  if (usage) {
    text += folder_usage_line();
    text += "\nTry gainscout-folder --help for more information.\n";
  }
  write_standard_error(text);
  return 2;
}

// The lines of a file's report reach the streams whole, never between another file's, and the
// progress line is taken away before them and drawn again after.
class Console {
 public:
  explicit Console(FolderProgress progress)
      : progress_(std::move(progress)),
        terminal_(progress_terminal()),
        start_(std::chrono::steady_clock::now()) {}

  // Writes a file's lines: standard error's first, then standard output's.
  void report(std::string_view errors, std::string_view output) {
    const std::lock_guard guard(lock_);
    erase();
    if (!errors.empty()) write_standard_error(errors);
    if (!output.empty()) (void)standard_output().write(output);
    draw(true);
  }

  template <typename Change>
  void update(Change change) {
    const std::lock_guard guard(lock_);
    change(progress_);
    draw(false);
  }

  void erase() {
    if (drawn_) write_standard_error(terminal_->erase);
    drawn_ = false;
  }

  void end() {
    const std::lock_guard guard(lock_);
    erase();
    terminal_.reset();
  }

 private:
  void draw(bool now) {
    if (!terminal_) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - last_draw_ < ProgressMeter::interval) return;
    last_draw_ = time;
    const double share = progress_.share();
    const double elapsed = std::chrono::duration<double>(time - start_).count();
    std::optional<double> left;
    if (share > 0.01 && elapsed > 2) left = elapsed * (1 - share) / share;
    std::string line =
        render_folder_progress(progress_.finished_count(), progress_.files(),
                               progress_.failed_count(), share, left, terminal_->width);
    write_standard_error(terminal_->erase + line);
    drawn_ = true;
  }

  std::mutex lock_;
  FolderProgress progress_;
  std::optional<ProgressTerminal> terminal_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_{};
  bool drawn_ = false;
};

// What ffmpeg said last, for a second pass that failed: its last lines that hold more than a
// stats line, each by the last part that its carriage returns leave, at most five.
std::string ffmpeg_said(const DiagnosticTail& tail) {
  std::vector<std::string_view> said;
  for (const std::string& line : tail.last_lines) {
    std::string_view rest = line;
    std::string_view kept;
    while (!rest.empty()) {
      const std::size_t cut = rest.find('\r');
      const std::string_view part = rest.substr(0, cut);
      if (part.find_first_not_of(" \t") != std::string_view::npos && !read_stats(part)) kept = part;
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
    if (!kept.empty()) said.push_back(kept);
  }
  if (said.size() > 5) said.erase(said.begin(), said.end() - 5);
  std::string text;
  for (std::string_view line : said) text += "    " + shown_name(line) + "\n";
  return text;
}

bool will_fail(const std::vector<LinearityCause>& causes) {
  return std::any_of(causes.begin(), causes.end(), [](const LinearityCause& cause) {
    return cause.kind == LinearityCauseKind::NotANumber ||
           cause.kind == LinearityCauseKind::OutOfRange ||
           cause.kind == LinearityCauseKind::NoLoudness;
  });
}

// Everything the workers share.
class FolderRun {
 public:
  FolderRun(FolderRequest request, std::vector<MediaFile> files, Console& console)
      : request_(std::move(request)), files_(std::move(files)), console_(console) {}

  ChildGroup& group() noexcept { return group_; }

  // Does the files, `jobs` at a time, until all are done or the group has been ended.
  void run(std::size_t jobs) {
    std::vector<std::thread> workers;
    const std::size_t count = std::min(jobs, files_.size());
    workers.reserve(count);
    for (std::size_t worker = 0; worker < count; ++worker) {
      workers.emplace_back([this] { work(); });
    }
    for (std::thread& worker : workers) worker.join();
  }

  std::size_t count(Result result) const {
    return static_cast<std::size_t>(
        std::count_if(outcomes_.begin(), outcomes_.end(),
                      [result](const Outcome& outcome) { return outcome.result == result; }));
  }
  std::size_t warned() const {
    return static_cast<std::size_t>(std::count_if(
        outcomes_.begin(), outcomes_.end(),
        [](const Outcome& outcome) { return outcome.warned && outcome.result != Result::Failed; }));
  }
  void prepare() { outcomes_.assign(files_.size(), Outcome{}); }

 private:
  void work() {
    for (;;) {
      const std::size_t index = next_.fetch_add(1);
      if (index >= files_.size() || group_.ended()) return;
      outcomes_[index] = guarded_process(index);
      if (outcomes_[index].result != Result::Interrupted) {
        console_.update([&](FolderProgress& progress) {
          progress.finished(index, outcomes_[index].result == Result::Failed);
        });
      }
    }
  }

  // Reports a failure of the file, unless the run is being interrupted: then the failure is the
  // interrupt's doing and not the file's.
  Outcome failed(std::string errors) {
    if (group_.ended()) return Outcome{Result::Interrupted};
    console_.report(errors, {});
    return Outcome{Result::Failed};
  }

  // A fault of this program on one file (an exception that nothing on the way turned into a
  // result) fails that file, not the whole run: the others and the summary still come.
  Outcome guarded_process(std::size_t index) {
    try {
      return process(index);
    } catch (const std::exception& error) {
      return failed("failed: " + shown_name(files_[index].source) + ": " + error.what() + "\n");
    }
  }

  Outcome process(std::size_t index) {
    const MediaFile& file = files_[index];
    const std::string name = shown_name(file.source);
    RunSettings settings{file.source, request_.targets};
    PassHooks hooks;
    hooks.group = &group_;
    hooks.program = program;
    hooks.on_stats = [this, index](const Stats& stats, std::optional<double> duration) {
      console_.update([&](FolderProgress& progress) {
        progress.measuring(index, stats.time.value_or(0), duration);
      });
    };
    auto measured = measure_file(settings, hooks);
    if (group_.ended()) return Outcome{Result::Interrupted};
    if (!measured) {
      return failed("failed: " + name + ": " + measured.error().message() + "\n" +
                    measured.error().details());
    }
    const Measurement& measurement = measured.value();
    std::string errors = several_streams_warning(file.source, measurement.input) +
                         linearity_warnings(measurement.causes, file.source, measurement.input);
    const bool warned = !errors.empty();
    if (will_fail(measurement.causes)) {
      return failed(errors + "failed: " + name +
                    ": the second pass would fail, as the warning above says\n");
    }
    const InputStream* stream = measurement.input.measured_stream();
    if (stream == nullptr) {
      return failed(errors + "failed: " + name +
                    ": ffmpeg named no audio stream that it measured\n");
    }
    const bool dynamic = !measurement.causes.empty();
    if (dynamic && request_.linear_only) {
      console_.report(errors, "left alone: " + name +
                                  ": loudnorm would normalize it dynamically (--linear-only)\n");
      return Outcome{Result::LeftAlone, warned};
    }
    const ContainerKind& kind = *container_kind(file.extension);
    const AudioEncoding encoding = choose_encoding(
        kind, *stream, measurement.input,
        needs_encoder_list(kind, *stream) ? encoders() : std::span<const std::string>());
    if (request_.dry_run) {
      const Loudness& loudness = measurement.loudness;
      std::string line =
          "measured: " + name + ": I " + loudness.input_i + ", TP " + loudness.input_tp + ", LRA " +
          loudness.input_lra + ", threshold " + loudness.input_thresh + ", offset " +
          loudness.target_offset + "; would write " + shown_name(file.target) + " " +
          (dynamic ? "dynamically" : "linearly") + " with " +
          (encoding.encoder.empty() ? std::string("ffmpeg's default encoder") : encoding.encoder);
      if (encoding.bit_rate > 0) line += " at " + std::to_string(encoding.bit_rate) + " kb/s";
      console_.report(errors, line + "\n");
      return Outcome{Result::Done, warned};
    }
    return write(index, *stream, kind, encoding, measurement, std::move(errors), warned);
  }

  Outcome write(std::size_t index, const InputStream& stream, const ContainerKind& kind,
                const AudioEncoding& encoding, const Measurement& measurement, std::string errors,
                bool warned) {
    const MediaFile& file = files_[index];
    const std::string name = shown_name(file.source);
    const fs::path target = path_of(file.target);
    const fs::path partial = partial_path(target);
    std::error_code error;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    if (error) {
      return failed(errors + "failed: " + name + ": cannot make the folder " +
                    shown_name(text_of(target.parent_path())) + ": " +
                    SystemError(error.value()).plain() + "\n");
    }
    std::vector<std::string> arguments{"-nostdin", "-hide_banner", "-loglevel", "error",
                                       "-stats",   "-y",           "-i",        file.source};
    if (kind.takes_video) {
      for (const char* word : {"-map", "0:v?", "-c:v", "copy"}) arguments.emplace_back(word);
    }
    arguments.push_back("-map");
    arguments.push_back(stream.index);
    for (std::string& word : encoding.arguments()) arguments.push_back(std::move(word));
    const std::string options = compose_second_pass_options(request_.targets, measurement.loudness);
    arguments.push_back("-filter:a");
    arguments.push_back(options.substr(options.find(' ') + 1));
    if (stream.sample_rate > 0) {
      arguments.push_back("-ar");
      arguments.push_back(std::to_string(stream.sample_rate));
    }
    for (std::string_view tag : gain_tags()) {
      for (const char* where : {"-metadata", "-metadata:s:a:0"}) {
        arguments.emplace_back(where);
        arguments.push_back(std::string(tag) + "=");
      }
    }
    arguments.push_back(text_of(partial));

    auto child = ChildProcess::start("ffmpeg", arguments, {}, ChildProcess::Interrupts::OwnersOnly);
    if (!child) {
      return failed(errors + "failed: " + name +
                    ": ffmpeg cannot be started: " + child.error().error.plain() + "\n");
    }
    LineTail tail(file.source);
    StatsReader stats;
    std::optional<SystemError> read_error;
    std::optional<ChildExit> exit;
    {
      const ChildGroup::Membership membership(&group_, child.value());
      read_error = child.value().drain({}, [&](std::string_view piece) {
        tail.feed(piece);
        if (stats.feed(piece) && stats.latest().time) {
          const double time = *stats.latest().time;
          console_.update([&](FolderProgress& progress) { progress.writing(index, time); });
        }
      });
      if (read_error) child.value().end();
      auto ended = child.value().wait();
      if (ended) exit = ended.value();
    }
    if (!exit || !exit->succeeded() || read_error) {
      fs::remove(partial, error);
      if (group_.ended()) return Outcome{Result::Interrupted};
      std::string how = !exit               ? "could not be waited for"
                        : exit->signal != 0 ? "was ended by signal " + std::to_string(exit->signal)
                                            : "ended with status " + std::to_string(exit->code);
      if (read_error) how = "could not be read: " + read_error->plain();
      return failed(errors + "failed: " + name + ": the second pass (ffmpeg) " + how + "\n" +
                    ffmpeg_said(tail.finish()));
    }
    if (group_.ended()) {
      fs::remove(partial, error);
      return Outcome{Result::Interrupted};
    }
    fs::rename(partial, target, error);
    if (error) {
      fs::remove(partial, error);
      return failed(errors + "failed: " + name + ": cannot rename the finished file to " +
                    shown_name(file.target) + ": " + SystemError(error.value()).plain() + "\n");
    }
    console_.report(errors, "done: " + name + " -> " + shown_name(file.target) + "\n");
    return Outcome{Result::Done, warned};
  }

  // The encoders of this ffmpeg, asked for once, by the first file that needs them.
  std::span<const std::string> encoders() {
    std::call_once(encoders_once_, [this] {
      auto child = ChildProcess::start("ffmpeg", {"-hide_banner", "-encoders"});
      if (!child) return;
      std::string listing;
      const auto failure = child.value().drain(
          [&listing](std::string_view piece) {
            if (listing.size() < (1u << 20)) listing += piece;
          },
          {});
      (void)child.value().wait();
      if (!failure) encoders_ = read_encoder_names(listing);
    });
    return encoders_;
  }

  FolderRequest request_;
  std::vector<MediaFile> files_;
  Console& console_;
  ChildGroup group_;
  std::atomic<std::size_t> next_{0};
  std::vector<Outcome> outcomes_;
  std::once_flag encoders_once_;
  std::vector<std::string> encoders_;
};

// The absolute form of a path with its links resolved as far as they exist, and no separator at
// the end: "in/sub/.." is "in" whether or not "in/sub" exists.
fs::path resolved(const std::string& text) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(path_of(text), error), error);
  if (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
  return path;
}

// Makes the output folder, after checking that it is not the input folder. A message on failure.
std::optional<std::string> prepare_output(const FolderRequest& request, bool input_is_folder) {
  std::error_code error;
  const fs::path output_path = path_of(request.output);
  if (resolved(request.input) == resolved(request.output) ||
      fs::equivalent(path_of(request.input), output_path, error)) {
    return input_is_folder
               ? std::string(
                     "the output folder is the input folder: the outputs would replace the inputs")
               : std::string("the output is the input: the output would replace it");
  }
  // A dry run writes nothing, not even the folder; a folder that is not there holds no outputs.
  if (!input_is_folder || request.dry_run) return std::nullopt;
  error.clear();
  const std::string cannot = "cannot make the output folder " + shown_name(request.output) + ": ";
  if (fs::exists(output_path, error) && !fs::is_directory(output_path, error)) {
    return cannot + "a file is in the way";
  }
  fs::create_directories(output_path, error);
  if (error) return cannot + SystemError(error.value()).plain();
  return std::nullopt;
}

}  // namespace

int run_folder(std::span<const ArgumentWord> words) {
  FolderCommandLine line = read_folder_command_line(words);
  if (std::holds_alternative<FolderHelp>(line)) {
    (void)standard_output().write(render_folder_help());
    (void)standard_output().flush();
    return 0;
  }
  if (std::holds_alternative<FolderVersion>(line)) {
    (void)standard_output().write(render_folder_version());
    (void)standard_output().flush();
    return 0;
  }
  if (const auto* rejected = std::get_if<FolderCommandLineError>(&line)) {
    return cannot_start(rejected->message, rejected->notes, true);
  }
  FolderRequest request = std::move(std::get<FolderRequest>(line));
  request.input = as_given_path(std::move(request.input));
  request.output = as_given_path(std::move(request.output));

  std::error_code error;
  const fs::file_status input_status = fs::status(path_of(request.input), error);
  const bool input_is_folder = fs::is_directory(input_status);
  if (!input_is_folder && !fs::is_regular_file(input_status)) {
    return cannot_start("the input " + shown_name(request.input) +
                        " is neither a folder nor a file");
  }
  if (!program_found("ffmpeg")) {
    return cannot_start("ffmpeg is not to be found", missing_ffmpeg_note(program));
  }
  if (auto problem = prepare_output(request, input_is_folder)) return cannot_start(*problem);
  auto scan = scan_media(request.input, request.output);
  if (!scan) return cannot_start(scan.error());

  std::vector<std::uintmax_t> sizes;
  for (const MediaFile& file : scan.value().files) sizes.push_back(file.size);
  Console console(FolderProgress(std::move(sizes), request.dry_run));
  const std::size_t jobs =
      request.jobs > 0 ? request.jobs : std::max(1u, std::thread::hardware_concurrency());
  const bool dry_run = request.dry_run;
  FolderRun run(std::move(request), std::move(scan.value().files), console);
  run.prepare();
  std::atomic<int> interrupted{0};
  {
    tie_children_to_this_process();
    const InterruptWatch watch([&](int status) {
      interrupted.store(status);
      run.group().end_all();
    });
    run.run(jobs);
  }
  console.end();
  if (interrupted.load() != 0) {
    (void)standard_output().flush();
    write_standard_error(std::string(program) + ": interrupted\n");
    return interrupted.load();
  }
  const std::size_t failed = run.count(Result::Failed);
  std::string summary = std::string(program) + ": " + (dry_run ? "dry run: " : "") +
                        std::to_string(run.count(Result::Done)) +
                        (dry_run ? " to do, " : " done, ") + std::to_string(scan.value().skipped) +
                        " skipped, " + std::to_string(run.count(Result::LeftAlone)) +
                        " left alone, " + std::to_string(failed) + " failed; " +
                        std::to_string(run.warned()) + " warned, " +
                        std::to_string(scan.value().ignored) + " ignored\n";
  (void)standard_output().write(summary);
  (void)standard_output().flush();
  return failed > 0 ? 1 : 0;
}

}  // namespace gainscout
