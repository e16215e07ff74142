#include "folder/folder_run.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/file_measurement.hpp"
#include "folder/folder_command_line.hpp"
#include "folder/folder_progress.hpp"
#include "folder/folder_report.hpp"
#include "folder/media_scan.hpp"
#include "folder/output_encoding.hpp"
#include "measure/ffmpeg_lines.hpp"
#include "measure/line_tail.hpp"
#include "measure/progress.hpp"
#include "report/input_warning.hpp"
#include "report/linearity_warning.hpp"
#include "report/loudnorm_ranges.hpp"
#include "report/second_pass.hpp"
#include "system/child_group.hpp"
#include "system/child_process.hpp"
#include "system/file_time.hpp"
#include "system/interrupt_watch.hpp"
#include "system/standard_streams.hpp"
#include "system/system_error.hpp"
#include "system/terminal.hpp"
#include "text/quoted_text.hpp"
#include "values/loudnorm_number.hpp"
#include "values/target_value.hpp"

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
  // `report` receives the report's lines; `people_on_error`: the lines for people that go to
  // standard output go to standard error instead (the report is on standard output).
  Console(FolderProgress progress, std::function<void(std::string_view)> report,
          bool people_on_error)
      : progress_(std::move(progress)),
        terminal_(progress_terminal()),
        start_(std::chrono::steady_clock::now()),
        report_(std::move(report)),
        people_on_error_(people_on_error) {}

  // Writes a file's lines: standard error's first, then standard output's.
  void report(std::string_view errors, std::string_view output) {
    const std::lock_guard guard(lock_);
    erase();
    if (!errors.empty()) write_standard_error(errors);
    if (!output.empty()) people(output);
    draw(true);
  }

  // A line for people that belongs on standard output.
  void people(std::string_view text) {
    if (people_on_error_) {
      write_standard_error(text);
    } else {
      (void)standard_output().write(text);
    }
  }

  // One line of the report, whole.
  void record(std::string_view line) {
    if (!report_) return;
    const std::lock_guard guard(lock_);
    report_(line);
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
  std::function<void(std::string_view)> report_;
  bool people_on_error_;
};

// What ffmpeg said last, for a second pass that failed: its last lines that hold more than a
// stats line, each by its last piece that is no stats state, at most five.
std::string ffmpeg_said(const DiagnosticTail& tail) {
  std::vector<std::string_view> said;
  for (const std::string& line : tail.last_lines) {
    const std::string_view kept = last_redrawn_piece(line, [](std::string_view piece) {
      return piece.find_first_not_of(" \t") != std::string_view::npos && !read_stats(piece);
    });
    if (!kept.empty()) said.push_back(kept);
  }
  if (said.size() > 5) said.erase(said.begin(), said.end() - 5);
  std::string text;
  for (std::string_view line : said) text += "    " + shown_name(line) + "\n";
  return text;
}

// What the second pass does with one audio track.
enum class TrackAction { Normalize, Copy, LeaveAlone };

struct TrackPlan {
  TrackAction action = TrackAction::Copy;
  const InputStream* stream = nullptr;
  const TrackMeasurement* measured = nullptr;
  AudioEncoding encoding;  // for Normalize
  Targets targets;         // for Normalize: the run's, or as corrected after a check
  std::string warnings;
  // What the check measured of the output track, and how often it was written again.
  std::optional<double> output_i;
  std::optional<double> output_tp;
  int retries = 0;
  // Where the track is to land: the run's targets, or those that --keep-linear chose; the
  // check compares the output with these.
  Targets intended;
  // --keep-linear: the targets were changed so that loudnorm stays linear, or, where no target
  // can do that, the gain applied with the volume filter instead of loudnorm.
  bool kept_linear = false;
  std::optional<double> volume_db;
  // A dynamic pass corrected by a check: a gain after loudnorm, which moves the level and the
  // peak that the encoder made of loudnorm's output alike, as no change of loudnorm's targets
  // does (its limiter answers them unevenly).
  double gain_db = 0;
};

std::string_view result_name(Result result) {
  switch (result) {
    case Result::Done: return "done";
    case Result::LeftAlone: return "left alone";
    case Result::Failed: return "failed";
    case Result::Interrupted: break;
  }
  return "interrupted";
}

// What the report says of each track.
std::vector<ReportTrack> report_tracks(const std::vector<TrackPlan>& plans) {
  std::vector<ReportTrack> tracks;
  for (std::size_t index = 0; index < plans.size(); ++index) {
    const TrackPlan& plan = plans[index];
    ReportTrack track;
    track.index = index;
    track.stream = plan.stream->index;
    track.language = plan.stream->language;
    track.title = plan.stream->title;
    track.codec = std::string(plan.stream->codec_name());
    if (const auto& loudness = plan.measured->loudness) {
      track.input_i = loudness->input_i;
      track.input_tp = loudness->input_tp;
      track.input_lra = loudness->input_lra;
      track.input_thresh = loudness->input_thresh;
    }
    switch (plan.action) {
      case TrackAction::Normalize:
        track.action = "normalized";
        track.mode = plan.volume_db                                      ? "volume"
                     : plan.measured->causes.empty() || plan.kept_linear ? "linear"
                                                                         : "dynamic";
        track.target_i = plan.targets.i;
        track.target_lra = plan.targets.lra;
        track.target_tp = plan.targets.tp;
        break;
      case TrackAction::Copy: track.action = "copied"; break;
      case TrackAction::LeaveAlone: track.action = "left alone"; break;
    }
    track.output_i = plan.output_i;
    track.output_tp = plan.output_tp;
    track.retries = plan.retries;
    if (plan.volume_db) {
      track.gain_db = *plan.volume_db;
    } else if (plan.gain_db != 0) {
      track.gain_db = plan.gain_db;
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

// ffmpeg's volume filter for a gain, in hundredths of a dB: "volume=-1.25dB".
std::string volume_filter(double gain_db) {
  std::string filter = "volume=";
  format_binary64(std::round(gain_db * 100) / 100, filter);
  return filter + "dB";
}

// What tells whether an input changed while it was being done: its size and the time its
// contents last changed. None when the file cannot be asked (it is gone).
struct InputState {
  std::uintmax_t size = 0;
  std::int64_t time = 0;
  bool operator==(const InputState&) const = default;
};

std::optional<InputState> input_state(const std::string& source) {
  std::error_code error;
  const fs::path path = path_of(source);
  const std::uintmax_t size = fs::file_size(path, error);
  const auto time = modification_time(path);
  if (error || !time) return std::nullopt;
  return InputState{size, *time};
}

// How often the second pass is redone for a file whose output missed its targets.
constexpr int max_corrections = 2;

// A measured figure in tenths, as ebur128 shows it: "-16.0". Not a number shows as loudnorm
// writes it.
std::string one_decimal(double value) {
  if (!std::isfinite(value)) return value < 0 ? "-inf" : value > 0 ? "inf" : "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string target_text(float target) {
  std::string text;
  format_target(target, text);
  return text;
}

// "track 1 (fra, Commentaire)": the track's number among the audio streams, and its language and
// title where ffmpeg gives them.
std::string track_label(std::size_t track, const InputStream& stream) {
  std::string label = "track " + std::to_string(track);
  std::string about = stream.language;
  if (!stream.title.empty()) about += (about.empty() ? "" : ", ") + shown_name(stream.title);
  if (!about.empty()) label += " (" + about + ")";
  return label;
}

// gainscout's warning line about one track of several: the track named after the file's name.
std::string labelled(const std::string& warning, std::string_view input, const std::string& label) {
  if (label.empty()) return warning;
  const std::string prefix = warning_prefix(input);
  return prefix + label + ": " + warning.substr(prefix.size());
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
      : request_(std::move(request)), files_(std::move(files)), console_(console) {
    outcomes_.assign(files_.size(), Outcome{});
    entries_.assign(files_.size(), ReportEntry{});
  }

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

 private:
  void work() {
    for (;;) {
      const std::size_t index = next_.fetch_add(1);
      if (index >= files_.size() || group_.ended()) return;
      ReportEntry& entry = entries_[index];
      entry.input = files_[index].source;
      entry.output = files_[index].target;
      outcomes_[index] = guarded_process(index);
      if (outcomes_[index].result != Result::Interrupted) {
        entry.result = result_name(outcomes_[index].result);
        console_.record(render_report_line(entry));
        entry = ReportEntry{};  // what the report needed of it is written
        console_.update([&](FolderProgress& progress) {
          progress.finished(index, outcomes_[index].result == Result::Failed);
        });
      }
    }
  }

  // Reports a failure of the file, unless the run is being interrupted: then the failure is the
  // interrupt's doing and not the file's.
  Outcome failed(std::size_t index, std::string errors) {
    if (group_.ended()) return Outcome{Result::Interrupted};
    // The report's reason: the failure line without "failed: NAME: ".
    const std::string head = "failed: " + shown_name(files_[index].source) + ": ";
    const std::size_t at = errors.find(head);
    if (at != std::string::npos) {
      const std::size_t from = at + head.size();
      entries_[index].reason = errors.substr(from, errors.find('\n', from) - from);
    }
    console_.report(errors, {});
    return Outcome{Result::Failed};
  }

  // A fault of this program on one file (an exception that nothing on the way turned into a
  // result) fails that file, not the whole run: the others and the summary still come.
  Outcome guarded_process(std::size_t index) {
    try {
      return process(index);
    } catch (const std::exception& error) {
      return failed(index,
                    "failed: " + shown_name(files_[index].source) + ": " + error.what() + "\n");
    }
  }

  Outcome process(std::size_t index) {
    const MediaFile& file = files_[index];
    const std::string name = shown_name(file.source);
    const std::optional<InputState> before = input_state(file.source);
    RunSettings settings{file.source, request_.targets};
    PassHooks hooks;
    hooks.group = &group_;
    hooks.program = program;
    hooks.on_stats = [this, index](const Stats& stats, std::optional<double> duration) {
      console_.update([&](FolderProgress& progress) {
        progress.measuring(index, stats.time.value_or(0), duration);
      });
    };
    auto measured = measure_tracks(settings, hooks);
    if (group_.ended()) return Outcome{Result::Interrupted};
    if (!measured) {
      return failed(index, "failed: " + name + ": " + measured.error().message() + "\n" +
                               measured.error().details());
    }
    const TracksMeasurement& measurement = measured.value();
    const ContainerKind& kind = *container_kind(file.extension);
    std::vector<TrackPlan> plans = plan_tracks(file, measurement, kind);
    std::string errors;
    for (const TrackPlan& plan : plans) errors += plan.warnings;
    const bool dynamic = std::any_of(plans.begin(), plans.end(), [](const TrackPlan& plan) {
      return plan.measured->loudness && !plan.kept_linear && !plan.measured->causes.empty() &&
             !will_fail(plan.measured->causes);
    });
    errors += decoding_warning(file.source, measurement.decoding_errors,
                               measurement.first_decoding_error);
    if (dynamic && !request_.keep_linear) {
      // gainscout's remedies are targets for a second pass that the folder's user does not
      // write: the options of this program that take them.
      errors += std::string(program) + ": warning: " + name +
                ": --keep-linear takes the remedy above, or -i, -l and -t give other targets\n";
    }
    const bool warned = !errors.empty();
    const bool any_normalized = std::any_of(plans.begin(), plans.end(), [](const TrackPlan& plan) {
      return plan.action == TrackAction::Normalize;
    });
    const bool any_left = std::any_of(plans.begin(), plans.end(), [](const TrackPlan& plan) {
      return plan.action == TrackAction::LeaveAlone;
    });
    entries_[index].tracks = report_tracks(plans);
    if (!any_normalized && any_left) {
      entries_[index].reason = "loudnorm would normalize it dynamically (--linear-only)";
      console_.report(errors, "left alone: " + name +
                                  ": loudnorm would normalize it dynamically (--linear-only)\n");
      return Outcome{Result::LeftAlone, warned};
    }
    if (request_.dry_run) {
      console_.report(errors, dry_run_lines(file, plans));
      return Outcome{Result::Done, warned};
    }
    return write(index, kind, plans, before, std::move(errors), warned);
  }

  // What becomes of each audio track: normalized with its own values and encoding, or copied
  // as it is (not chosen with -a, not measurable, or left alone by --linear-only), with the
  // warnings that say why, each naming the track when the file has several.
  std::vector<TrackPlan> plan_tracks(const MediaFile& file, const TracksMeasurement& measurement,
                                     const ContainerKind& kind) {
    std::vector<TrackPlan> plans;
    const bool several = measurement.input.audio.size() > 1;
    for (std::size_t track = 0; track < measurement.input.audio.size(); ++track) {
      const InputStream& stream = measurement.input.audio[track];
      const TrackMeasurement& measured = measurement.tracks[track];
      TrackPlan plan;
      plan.stream = &stream;
      plan.measured = &measured;
      const std::string label = several ? track_label(track, stream) : std::string();
      if (!selected(track, stream)) {
        plan.action = TrackAction::Copy;
      } else if (!measured.loudness) {
        plan.action = TrackAction::Copy;
        plan.warnings = std::string(program) + ": warning: " + shown_name(file.source) + ": " +
                        (several ? label + ": " : std::string()) + measured.failure +
                        "; it is copied unchanged\n";
      } else {
        if (will_fail(measured.causes)) {
          // No second pass is tried on it, so gainscout's "the second pass will fail" would
          // mislead: what the folder's user needs is why, and what is done instead.
          plan.action = TrackAction::Copy;
          for (const LinearityCause& cause : measured.causes) {
            std::string text = linearity_warning(cause, file.source);
            text = text.substr(warning_prefix(file.source).size());
            constexpr std::string_view fails = "the second pass will fail: ";
            if (text.starts_with(fails)) text.erase(0, fails.size());
            text.pop_back();  // the line end
            plan.warnings += std::string(program) + ": warning: " + shown_name(file.source) + ": " +
                             (several ? label + ": " : std::string()) + text +
                             "; it is copied unchanged\n";
          }
        } else {
          for (const LinearityCause& cause : measured.causes) {
            plan.warnings += labelled(linearity_warning(cause, file.source), file.source, label);
          }
        }
        if (will_fail(measured.causes)) {
          // Settled above: copied.
        } else if (!measured.causes.empty() && request_.linear_only) {
          plan.action = TrackAction::LeaveAlone;
        } else {
          plan.action = TrackAction::Normalize;
          plan.targets = request_.targets;
          if (request_.keep_linear && !measured.causes.empty()) {
            keep_linear(plan, *measured.loudness);
            // The remedy is taken instead of told.
            if (plan.kept_linear) plan.warnings.clear();
          }
          plan.intended = plan.targets;
          plan.encoding = choose_encoding(
              kind, stream, measurement.input,
              needs_encoder_list(kind, stream) ? encoders() : std::span<const std::string>());
        }
      }
      plans.push_back(std::move(plan));
    }
    return plans;
  }

  // --keep-linear: the remedy that the prediction names, taken. A true peak above TP lowers I
  // to the highest level that stays linear, a range above LRA raises LRA to it (within
  // loudnorm's limit); where that is not enough (a range of 0.00, which loudnorm takes for "not
  // measured"), the gain I - measured_I is applied with the volume filter, lowered so that the
  // true peak stays at TP.
  void keep_linear(TrackPlan& plan, const Loudness& loudness) const {
    Targets targets = plan.targets;
    for (const LinearityCause& cause : plan.measured->causes) {
      if (cause.kind == LinearityCauseKind::PeakAboveTp && !cause.i_remedy.empty()) {
        if (auto value = parse_target(cause.i_remedy)) targets.i = value.value();
      }
      if (cause.kind == LinearityCauseKind::RangeAboveLra && !cause.lra_remedy.empty()) {
        if (auto value = parse_target(cause.lra_remedy)) targets.lra = value.value();
      }
    }
    if (predict_linearity(targets, loudness).empty()) {
      plan.targets = targets;
      plan.kept_linear = true;
      return;
    }
    const std::optional<double> measured_i = read_loudnorm_number(loudness.input_i);
    const std::optional<double> measured_tp = read_loudnorm_number(loudness.input_tp);
    if (!measured_i || !measured_tp || !std::isfinite(*measured_i) ||
        !std::isfinite(*measured_tp)) {
      return;
    }
    const double gain = std::min(static_cast<double>(plan.targets.i) - *measured_i,
                                 static_cast<double>(plan.targets.tp) - *measured_tp);
    plan.volume_db = gain;
    plan.targets.i = static_cast<float>(*measured_i + gain);
    plan.kept_linear = true;
  }

  // Whether -a chose the track: by its number among the audio streams, or by its language.
  bool selected(std::size_t track, const InputStream& stream) const {
    if (request_.audio.empty()) return true;
    return std::any_of(request_.audio.begin(), request_.audio.end(),
                       [&](const std::string& choice) {
                         return choice == std::to_string(track) ||
                                (!stream.language.empty() && choice == stream.language);
                       });
  }

  std::string dry_run_lines(const MediaFile& file, const std::vector<TrackPlan>& plans) const {
    const std::string name = shown_name(file.source);
    const bool several = plans.size() > 1;
    std::string lines;
    for (std::size_t track = 0; track < plans.size(); ++track) {
      const TrackPlan& plan = plans[track];
      std::string line = "measured: " + name;
      if (several) line.append(1, ' ').append(track_label(track, *plan.stream));
      line += ": ";
      if (plan.measured->loudness) {
        const Loudness& loudness = *plan.measured->loudness;
        line += "I " + loudness.input_i + ", TP " + loudness.input_tp + ", LRA " +
                loudness.input_lra + ", threshold " + loudness.input_thresh + ", offset " +
                loudness.target_offset + "; ";
      }
      if (plan.action == TrackAction::Normalize) {
        line += std::string("would write ") + shown_name(file.target) + " " +
                (plan.volume_db ? "linearly, by a gain of " + one_decimal(*plan.volume_db) + " dB,"
                 : plan.measured->causes.empty() || plan.kept_linear ? std::string("linearly")
                                                                     : std::string("dynamically")) +
                " with " +
                (plan.encoding.encoder.empty() ? std::string("ffmpeg's default encoder")
                                               : plan.encoding.encoder);
        if (plan.encoding.bit_rate > 0) {
          line += " at " + std::to_string(plan.encoding.bit_rate) + " kb/s";
        }
      } else if (plan.action == TrackAction::LeaveAlone) {
        line += "would leave it alone (--linear-only)";
      } else {
        line += "would copy it unchanged";
      }
      lines += line + "\n";
    }
    return lines;
  }

  // Runs the second pass into the partial file; the failure line (with ffmpeg's last words) when
  // it failed, none when the partial file is whole.
  std::optional<std::string> run_second_pass(std::size_t index, const ContainerKind& kind,
                                             const std::vector<TrackPlan>& plans,
                                             const fs::path& partial) {
    const MediaFile& file = files_[index];
    const std::string name = shown_name(file.source);
    const std::vector<std::string> arguments =
        second_pass_arguments(file, kind, plans, text_of(partial));
    auto child = ChildProcess::start("ffmpeg", arguments, {}, ChildProcess::Interrupts::OwnersOnly);
    if (!child) {
      return "failed: " + name + ": ffmpeg cannot be started: " + child.error().error.plain() +
             "\n";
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
    if (exit && exit->succeeded() && !read_error) return std::nullopt;
    std::string how = !exit               ? "could not be waited for"
                      : exit->signal != 0 ? "was ended by signal " + std::to_string(exit->signal)
                                          : "ended with status " + std::to_string(exit->code);
    if (read_error) how = "could not be read: " + read_error->plain();
    return "failed: " + name + ": the second pass (ffmpeg) " + how + "\n" +
           ffmpeg_said(tail.finish());
  }

  // Measures what the second pass wrote, each normalized track with the targets it was given.
  // False when the output could not be measured; the plans then keep no figures.
  bool check_output(const fs::path& partial, std::vector<TrackPlan>& plans) {
    RunSettings settings{text_of(partial), request_.targets};
    PassHooks hooks;
    hooks.group = &group_;
    hooks.program = program;
    auto measured = measure_tracks(settings, hooks);
    if (!measured) return false;
    for (std::size_t track = 0; track < plans.size(); ++track) {
      TrackPlan& plan = plans[track];
      if (plan.action != TrackAction::Normalize) continue;
      plan.output_i.reset();
      plan.output_tp.reset();
      if (track >= measured.value().tracks.size()) continue;
      const auto& loudness = measured.value().tracks[track].loudness;
      if (!loudness) continue;
      plan.output_i = read_loudnorm_number(loudness->input_i);
      plan.output_tp = read_loudnorm_number(loudness->input_tp);
    }
    return true;
  }

  // A track's output is off when its true peak is more than 0.1 dB above TP, or its loudness
  // more than 0.5 LU from the I it was given (or, when the pass is linear and the peak allowed
  // less, from the level that the peak left room for).
  static bool off_target(const TrackPlan& plan) {
    const Targets& asked = plan.intended;
    if (plan.action != TrackAction::Normalize || !plan.output_i || !plan.output_tp) return false;
    const auto i = static_cast<double>(asked.i);
    const auto tp = static_cast<double>(asked.tp);
    return *plan.output_tp > tp + 0.1 || std::abs(*plan.output_i - i) > 0.5;
  }

  // The targets (or the gain) for the next try of one track, within what loudnorm takes.
  static void correct(TrackPlan& plan) {
    const Targets& asked = plan.intended;
    const double level_error = static_cast<double>(asked.i) - *plan.output_i;
    const double peak_excess = *plan.output_tp - static_cast<double>(asked.tp);
    const bool linear = plan.volume_db || plan.measured->causes.empty() || plan.kept_linear;
    if (linear) {
      // One gain moves the level and the peak alike: by the level's error, but never so far
      // that the peak goes above TP.
      const double shift = std::min(level_error, -peak_excess);
      if (plan.volume_db) {
        *plan.volume_db += shift;
      } else {
        plan.targets.i = static_cast<float>(
            std::clamp(static_cast<double>(plan.targets.i) + shift, i_range.min, i_range.max));
      }
      return;
    }
    // Dynamic: the encoder's output has its own crest (true peak above loudness), some tenths
    // of a dB more than loudnorm's. Where that crest fits between I and TP, a gain after
    // loudnorm places it: at I, or lower so that the peak stays 0.15 dB below TP, which leaves
    // the level at most a quarter LU below I. Where it does not fit, loudnorm's ceiling is
    // lowered by the excess and a margin, and the gain makes up for the loudness that the
    // limiter takes, about a quarter of what the ceiling gives up.
    double level = *plan.output_i;
    double peak = *plan.output_tp;
    const double crest_excess =
        (peak - level) - (static_cast<double>(asked.tp) - static_cast<double>(asked.i));
    if (crest_excess > 0.1) {
      const double lowered = crest_excess + 0.2;
      plan.targets.tp = static_cast<float>(
          std::clamp(static_cast<double>(plan.targets.tp) - lowered, tp_range.min, tp_range.max));
      level -= lowered / 4;
      peak -= lowered;
    }
    const double gain =
        std::min(static_cast<double>(asked.i) - level, static_cast<double>(asked.tp) - 0.15 - peak);
    // In hundredths, as the filter is given it.
    plan.gain_db = std::round((plan.gain_db + gain) * 100) / 100;
  }

  // The failure line of an input that is not as it was when it was measured: what was written
  // from it is neither what was measured nor what the input is now. None when it is unchanged.
  static std::optional<std::string> input_changed(const MediaFile& file,
                                                  const std::optional<InputState>& before) {
    const std::optional<InputState> now = input_state(file.source);
    if (now && now == before) return std::nullopt;
    return "failed: " + shown_name(file.source) + ": the input " + (now ? "changed" : "went away") +
           " while it was being normalized, so nothing is written; a new run takes it as it is "
           "then\n";
  }

  Outcome write(std::size_t index, const ContainerKind& kind, std::vector<TrackPlan>& plans,
                const std::optional<InputState>& before, std::string errors, bool warned) {
    const MediaFile& file = files_[index];
    const std::string name = shown_name(file.source);
    const fs::path target = path_of(file.target);
    const fs::path partial = partial_path(target);
    std::error_code error;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    if (error) {
      return failed(index, errors + "failed: " + name + ": cannot make the folder " +
                               shown_name(text_of(target.parent_path())) + ": " +
                               SystemError(error.value()).plain() + "\n");
    }
    for (int attempt = 0;; ++attempt) {
      if (auto failure = run_second_pass(index, kind, plans, partial)) {
        fs::remove(partial, error);
        if (group_.ended()) return Outcome{Result::Interrupted};
        // ffmpeg's own failure on an input that went away says less than this.
        if (auto changed = input_changed(file, before)) failure = std::move(changed);
        return failed(index, errors + *failure);
      }
      if (group_.ended()) {
        fs::remove(partial, error);
        return Outcome{Result::Interrupted};
      }
      if (!request_.check) break;
      if (!check_output(partial, plans)) {
        if (group_.ended()) {
          fs::remove(partial, error);
          return Outcome{Result::Interrupted};
        }
        errors += std::string(program) + ": warning: " + name +
                  ": the output could not be measured, so it is not checked\n";
        warned = true;
        break;
      }
      const bool off = std::any_of(plans.begin(), plans.end(),
                                   [](const TrackPlan& plan) { return off_target(plan); });
      if (!off) break;
      if (attempt == max_corrections) {
        for (std::size_t track = 0; track < plans.size(); ++track) {
          if (!off_target(plans[track])) continue;
          errors +=
              std::string(program) + ": warning: " + name + ": " +
              (plans.size() > 1 ? track_label(track, *plans[track].stream) + ": " : std::string()) +
              "the output measures " + figures(plans[track]) + " after " +
              std::to_string(max_corrections) + " corrections, for I " +
              target_text(plans[track].intended.i) + " and TP " +
              target_text(plans[track].intended.tp) + "\n";
        }
        warned = true;
        break;
      }
      for (TrackPlan& plan : plans) {
        if (!off_target(plan)) continue;
        correct(plan);
        ++plan.retries;
      }
    }
    if (auto changed = input_changed(file, before)) {
      fs::remove(partial, error);
      return failed(index, errors + *changed);
    }
    fs::rename(partial, target, error);
    if (error) {
      // The reason is the rename's: the removal that follows has an error of its own.
      const std::string reason = SystemError(error.value()).plain();
      fs::remove(partial, error);
      return failed(index, errors + "failed: " + name + ": cannot rename the finished file to " +
                               shown_name(file.target) + ": " + reason + "\n");
    }
    entries_[index].tracks = report_tracks(plans);
    console_.report(errors, "done: " + name + " -> " + shown_name(file.target) +
                                measured_figures(plans) + "\n");
    return Outcome{Result::Done, warned};
  }

  // " (I -16.0, TP -1.3)" of each normalized track that was measured; "track K: " before each of
  // several. Empty without a check.
  std::string measured_figures(const std::vector<TrackPlan>& plans) const {
    std::string text;
    for (std::size_t track = 0; track < plans.size(); ++track) {
      const TrackPlan& plan = plans[track];
      if (plan.action != TrackAction::Normalize || !plan.output_i || !plan.output_tp) continue;
      text += text.empty() ? " (" : "; ";
      if (plans.size() > 1) text += "track " + std::to_string(track) + ": ";
      text += figures(plan);
      if (plan.kept_linear) text += kept_linear_note(plan);
    }
    return text.empty() ? text : text + ")";
  }

  // ", kept linear at I -17.4 LRA 6 TP -1: 1.4 LU below I -16", or with a volume gain
  // ", kept linear by a gain of 12.3 dB: 1.4 LU below I -16".
  std::string kept_linear_note(const TrackPlan& plan) const {
    const double below =
        static_cast<double>(request_.targets.i) - static_cast<double>(plan.intended.i);
    std::string how = plan.volume_db ? "by a gain of " + one_decimal(*plan.volume_db) + " dB"
                                     : "at I " + target_text(plan.intended.i) + " LRA " +
                                           target_text(plan.intended.lra) + " TP " +
                                           target_text(plan.intended.tp);
    return ", kept linear " + how + ": " + one_decimal(below) + " LU below I " +
           target_text(request_.targets.i);
  }

  // "I -16.0 LUFS, TP -1.3 dBTP"
  static std::string figures(const TrackPlan& plan) {
    return "I " + one_decimal(*plan.output_i) + " LUFS, TP " + one_decimal(*plan.output_tp) +
           " dBTP";
  }

  // The second pass: every stream that the container takes, copied, and each audio track to be
  // normalized filtered and encoded on its own (the stream specifier a:K counts the audio
  // streams alone, in the input's order, which -map 0:a keeps).
  std::vector<std::string> second_pass_arguments(const MediaFile& file, const ContainerKind& kind,
                                                 const std::vector<TrackPlan>& plans,
                                                 const std::string& partial) const {
    std::vector<std::string> arguments{"-nostdin", "-hide_banner", "-loglevel", "error",
                                       "-stats",   "-y",           "-i",        file.source};
    const auto add = [&arguments](std::initializer_list<std::string> words) {
      arguments.insert(arguments.end(), words);
    };
    if (kind.takes_video) add({"-map", "0:v?"});
    add({"-map", "0:a"});
    if (kind.takes_other) add({"-map", "0:s?", "-map", "0:t?"});
    add({"-c", "copy"});
    for (std::size_t track = 0; track < plans.size(); ++track) {
      const TrackPlan& plan = plans[track];
      if (plan.action != TrackAction::Normalize) continue;
      const std::string at = ":a:" + std::to_string(track);
      for (std::string& word : plan.encoding.arguments(at)) arguments.push_back(std::move(word));
      if (plan.volume_db) {
        add({"-filter" + at, volume_filter(*plan.volume_db)});
      } else {
        const std::string options =
            compose_second_pass_options(plan.targets, *plan.measured->loudness);
        std::string filter = options.substr(options.find(' ') + 1);
        if (plan.gain_db != 0) {
          filter += ',';
          filter += volume_filter(plan.gain_db);
        }
        add({"-filter" + at, filter});
      }
      if (plan.stream->sample_rate > 0) {
        add({"-ar" + at, std::to_string(plan.stream->sample_rate)});
      }
    }
    for (std::string_view tag : gain_tags()) {
      add({"-metadata", std::string(tag) + "=", "-metadata:s:a", std::string(tag) + "="});
    }
    arguments.push_back(partial);
    return arguments;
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
  std::vector<ReportEntry> entries_;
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

  // The report, opened before anything is done, so that a name that cannot be written stops
  // the run at once.
  std::ofstream report_file;
  std::function<void(std::string_view)> report;
  const bool report_on_output = request.report && *request.report == "-";
  if (report_on_output) {
    report = [](std::string_view text) { (void)standard_output().write(text); };
  } else if (request.report) {
    report_file.open(path_of(*request.report), std::ios::binary | std::ios::trunc);
    if (!report_file) {
      return cannot_start("cannot write the report " + shown_name(*request.report));
    }
    report = [&report_file](std::string_view text) {
      report_file.write(text.data(), static_cast<std::streamsize>(text.size()));
      report_file.flush();
    };
  }

  std::vector<std::uintmax_t> sizes;
  for (const MediaFile& file : scan.value().files) sizes.push_back(file.size);
  Console console(FolderProgress(std::move(sizes), request.dry_run), report, report_on_output);
  for (const MediaFile& file : scan.value().skipped_files) {
    ReportEntry entry;
    entry.input = file.source;
    entry.output = file.target;
    entry.result = "skipped";
    entry.reason = "the output is newer than the input";
    console.record(render_report_line(entry));
  }
  const std::size_t jobs =
      request.jobs > 0 ? request.jobs : std::max(1u, std::thread::hardware_concurrency());
  const bool dry_run = request.dry_run;
  FolderRun run(std::move(request), std::move(scan.value().files), console);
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
  console.people(summary);
  (void)standard_output().flush();
  return failed > 0 ? 1 : 0;
}

}  // namespace gainscout
