#include "folder/folder_run.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/file_measurement.hpp"
#include "folder/cover_tag.hpp"
#include "folder/folder_command_line.hpp"
#include "folder/folder_progress.hpp"
#include "folder/folder_report.hpp"
#include "folder/media_scan.hpp"
#include "folder/mp3_layout.hpp"
#include "folder/mp4_tags.hpp"
#include "folder/output_encoding.hpp"
#include "folder/settings_record.hpp"
#include "folder/track_choice.hpp"
#include "folder/track_decision.hpp"
#include "measure/ffmpeg_lines.hpp"
#include "measure/line_tail.hpp"
#include "measure/progress.hpp"
#include "report/failure_note.hpp"
#include "report/input_warning.hpp"
#include "report/second_pass.hpp"
#include "system/child_group.hpp"
#include "system/child_process.hpp"
#include "system/file_access.hpp"
#include "system/file_lock.hpp"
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
enum class Result { Done, Copied, OffTarget, Skipped, Ignored, Failed, Interrupted };

struct Outcome {
  Result result = Result::Failed;
  bool warned = false;
  // With a standard to judge by (a preset, or --check-only): whether the file meets it.
  std::optional<bool> compliant{};
};

// Why a file was not written: one line in the user's words, and the lines beneath it (notes,
// what ffmpeg said last), each with its line end.
struct Failure {
  explicit Failure(std::string reason_, std::string details_ = {})
      : reason(std::move(reason_)), details(std::move(details_)) {}
  std::string reason;
  std::string details;
};

// A warning about a file, or about one of its tracks.
struct Warning {
  std::string track;  // "track 1 (fra)" when the file has several tracks; empty for the file
  std::string text;
};

// How long an ffmpeg's pipes are read after it has ended, when something that it left behind
// holds them: ffmpeg's own output is whole by then.
constexpr std::chrono::milliseconds after_exit{2000};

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
  Console(FolderProgress progress,
          std::function<std::optional<SystemError>(std::string_view)> report,
          std::string report_name, bool people_on_error)
      : progress_(std::move(progress)),
        terminal_(progress_terminal()),
        start_(std::chrono::steady_clock::now()),
        report_(std::move(report)),
        report_name_(std::move(report_name)),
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
      written(standard_output().write(text), "standard output", lost_output_);
    }
  }

  // One line of the report, whole. After a failure the report is written no more.
  void record(std::string_view line) {
    if (!report_) return;
    const std::lock_guard guard(lock_);
    if (!lost_report_) written(report_(line), "the report " + report_name_, lost_report_);
  }

  // Whether a write to standard output or to the report failed: said once, when it happened.
  bool lost() const noexcept { return lost_output_ || lost_report_; }

  // Ends standard output, whose last text may still be held.
  void finish() { written(standard_output().flush(), "standard output", lost_output_); }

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
  // Says once that a write failed; a reader that went away (a broken pipe) is no failure of
  // ours.
  void written(const std::optional<SystemError>& error, const std::string& where, bool& lost) {
    if (!error || error->category() == ErrorCategory::BrokenPipe) return;
    if (!lost) {
      erase();
      write_standard_error(std::string(program) + ": error: cannot write " + where + ": " +
                           error->plain() + "\n");
    }
    lost = true;
  }

  std::function<std::optional<SystemError>(std::string_view)> report_;
  std::string report_name_;
  bool people_on_error_;
  bool lost_output_ = false;
  bool lost_report_ = false;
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
enum class TrackAction { Normalize, Copy };

struct TrackPlan {
  TrackAction action = TrackAction::Copy;
  const InputStream* stream = nullptr;
  const TrackMeasurement* measured = nullptr;
  std::optional<MeteredTrack> input;  // the input's figures by the standard meter
  AudioEncoding encoding;             // for Normalize
  TrackDecision decision;             // for Normalize: the mode, and the gain of the last try
  // The targets that the track is judged and corrected by: the run's, or with --album the
  // level that the album's gain brings the track to.
  Targets targets;
  // Whether a check measures what was written: a dynamic track, or a lossy encoder's output.
  // A lossless linear output lands where it was predicted.
  bool checked = false;
  // The output's figures (measured, or predicted) and how they landed, of the best try.
  std::optional<MeteredTrack> output;
  Landing landing = Landing::OnTarget;
  TrackDecision best;  // the decision that made the best try
  // The written file that holds the best try: an index into the file's written files.
  std::size_t best_file = 0;
  int retries = 0;
  // Its first try is aimed at where its encoder was seen to take it (--album).
  bool foreseen = false;
  // For an encoder that lands by the content: the input's rate in kb/s, which the output's is
  // to meet, and whether the rate asked for was corrected once, and that try is to be judged.
  std::uint32_t input_rate = 0;
  bool rate_corrected = false;
  bool rate_pending = false;
};

std::string_view result_name(Result result) {
  switch (result) {
    case Result::Done: return "done";
    case Result::Copied: return "copied";
    case Result::OffTarget: return "off-target";
    case Result::Skipped: return "skipped";
    case Result::Ignored: return "ignored";
    case Result::Failed: return "failed";
    case Result::Interrupted: break;
  }
  return "interrupted";
}

std::string_view landing_name(Landing landing) {
  switch (landing) {
    case Landing::OnTarget: return "on-target";
    case Landing::HeldByPeak: return "held-by-peak";
    case Landing::OffTarget: break;
  }
  return "off-target";
}

// A figure in thousandths, the meter's own precision: what a prediction adds to it is no finer.
std::optional<double> thousandths(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return value;
  return std::round(*value * 1000) / 1000;
}

// What the report says of each track.
std::vector<ReportTrack> report_tracks(const std::vector<TrackPlan>& plans, const Targets& targets,
                                       bool written) {
  std::vector<ReportTrack> tracks;
  for (std::size_t index = 0; index < plans.size(); ++index) {
    const TrackPlan& plan = plans[index];
    ReportTrack track;
    track.index = index;
    track.stream = plan.stream->index;
    track.language = plan.stream->language;
    track.title = plan.stream->title;
    track.codec = std::string(plan.stream->codec_name());
    if (plan.input) {
      track.input_i = thousandths(plan.input->i);
      track.input_tp = thousandths(plan.input->shown_tp);
      track.input_lra = thousandths(plan.input->lra);
    }
    if (plan.action == TrackAction::Normalize) {
      track.action = "normalized";
      track.mode = plan.decision.mode == TrackMode::Dynamic ? "dynamic" : "linear";
      track.target_i = targets.i;
      track.target_lra =
          plan.best.range_lu != 0 ? static_cast<float>(plan.best.range_lu) : targets.lra;
      track.target_tp = targets.tp;
      track.gain_db = plan.best.gain_db;
      if (plan.decision.mode == TrackMode::Dynamic) {
        track.limiter_tp =
            plan.best.ceiling_db != 0 ? plan.best.ceiling_db : static_cast<double>(targets.tp);
      }
      if (written && plan.output) {
        track.output_i = thousandths(plan.output->i);
        track.output_tp = thousandths(plan.output->shown_tp);
        track.measured = plan.checked;
        track.landing = landing_name(plan.landing);
      }
      track.retries = plan.retries;
    } else {
      track.action = "copied";
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

// ffmpeg's volume filter for a gain, in hundredths of a dB: "volume=-1.25dB".
std::string volume_filter(double gain_db) {
  std::string filter = "volume=";
  format_binary64(rounded_gain(gain_db), filter);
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
  const fs::path path = file_path(source);
  const std::uintmax_t size = fs::file_size(path, error);
  const auto time = modification_time(path);
  if (error || !time) return std::nullopt;
  return InputState{size, *time};
}

// How often a track that missed its targets is written again.
constexpr int max_corrections = 2;
// The most files a second pass writes: the first try, the corrections and the one that gathers
// each track's best.
constexpr std::size_t max_tries = 1 + max_corrections + 1;

// A measured figure in tenths, as ebur128 shows it: "-16.0". Not a number shows as loudnorm
// writes it.
std::string one_decimal(double value) {
  if (!std::isfinite(value)) return value < 0 ? "-inf" : value > 0 ? "inf" : "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  // "-0.0" says no more than "0.0".
  if (std::string_view(text) == "-0.0") return "0.0";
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

// What "ffmpeg -hide_banner WHAT" printed on standard output (its first MiB), whether it could
// be read to its end, and whether ffmpeg ended with success.
struct FfmpegListing {
  std::string text;
  bool read = false;
  bool succeeded = false;
  std::string failure;  // why it was not read, or did not succeed
};

// With `output` false, what it printed on standard error, as "ffmpeg -i FILE" describes a file.
// At most `most` bytes are kept.
FfmpegListing ffmpeg_listing(const std::vector<std::string>& words, bool output = true,
                             std::size_t most = std::size_t{1} << 20) {
  FfmpegListing listing;
  std::vector<std::string> arguments{"-hide_banner"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  const std::string what = words.front();
  auto child = ChildProcess::start("ffmpeg", arguments);
  if (!child) {
    listing.failure = "ffmpeg cannot be started: " + child.error().error.plain();
    return listing;
  }
  const OutputSink keep = [&listing, most](std::string_view piece) {
    if (listing.text.size() < most) listing.text += piece.substr(0, most - listing.text.size());
  };
  const auto failure =
      child.value().drain(output ? keep : OutputSink(), output ? OutputSink() : keep, after_exit);
  if (failure) child.value().end();
  const auto ended = child.value().wait();
  listing.read = !failure;
  listing.succeeded = ended && ended.value().succeeded();
  if (failure) {
    listing.failure = "ffmpeg " + what + " could not be read: " + failure->plain();
  } else if (!ended) {
    listing.failure = "ffmpeg " + what + " could not be waited for: " + ended.error().plain();
  } else if (!listing.succeeded) {
    listing.failure = "ffmpeg " + what + " ended with status " + std::to_string(ended.value().code);
  }
  return listing;
}

// The rate in kb/s of each audio stream of a file that lasts `duration` seconds, by the bytes of
// its packets, which one ffmpeg that only demuxes reads; with ffmpeg's name of the stream.
std::vector<std::pair<std::string, std::uint32_t>> audio_rates(const std::string& file,
                                                               double duration) {
  const FfmpegListing read = ffmpeg_listing(
      {"-nostdin", "-v", "verbose", "-i", file, "-map", "0:a", "-c", "copy", "-f", "null", "-"},
      false);
  std::vector<std::pair<std::string, std::uint32_t>> rates;
  for (const auto& [stream, bytes] : read_audio_bytes(read.text)) {
    rates.emplace_back(stream, static_cast<std::uint32_t>(
                                   std::lround(static_cast<double>(bytes) * 8 / duration / 1000)));
  }
  return rates;
}

// The name of the n-th file that a file's second pass writes: the partial file's own name for
// the first, ".NAME.partial-2.EXT" for a second try, and so on; all hidden, all passed over by
// the scan.
fs::path try_path(const fs::path& partial, std::size_t attempt) {
  if (attempt == 0) return partial;
  const std::string name = text_of(partial.filename());
  const std::size_t at = name.find(".partial") + std::string_view(".partial").size();
  return partial.parent_path() /
         path_of(name.substr(0, at) + "-" + std::to_string(attempt + 1) + name.substr(at));
}

// The containers that hold cover art as a tag (METADATA_BLOCK_PICTURE), not as a stream.
bool holds_cover_as_tag(const ContainerKind& kind) {
  return kind.muxer == "ogg" || kind.muxer == "opus";
}

// A file removed when its owner goes, on every path.
struct RemovedAtEnd {
  fs::path path;
  RemovedAtEnd() = default;
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
  ~RemovedAtEnd() {
    std::error_code ignored;
    if (!path.empty()) fs::remove(path, ignored);
  }
};

// The first of the filters that the run needs and this ffmpeg lacks, or none. A listing that
// cannot be had decides nothing: the first file then says what is wrong.
std::optional<std::string> missing_filter(bool dynamic) {
  const FfmpegListing listing = ffmpeg_listing({"-filters"});
  if (!listing.read || !listing.succeeded) return std::nullopt;
  const std::vector<std::string> filters = read_filter_names(listing.text);
  if (filters.empty()) return std::nullopt;
  for (std::string_view needed : {"ebur128", "ametadata", "volume", "loudnorm"}) {
    if (needed == "loudnorm" && !dynamic) continue;
    if (std::find(filters.begin(), filters.end(), needed) == filters.end()) {
      return std::string(needed);
    }
  }
  return std::nullopt;
}

// What a file's measurement leaves for its writing.
struct Measured {
  TracksMeasurement measurement;
  const ContainerKind* kind = nullptr;  // none for --check-only
  std::optional<InputState> before;
};

// How far an encoder's outputs fell from where the gain alone puts them: their levels and true
// peaks, summed.
struct DriftSum {
  double level = 0;
  double peak = 0;
  int count = 0;
};

// What a lossy encoder made of an album's tracks from one input codec: of their first tries,
// and of their openings written alone.
struct EncoderDrift {
  std::string codec{};
  std::vector<std::string> arguments{};
  DriftSum tries{};
  DriftSum openings{};
};

// An album of --album: a folder's files, how many are measured, its gain once all are, and
// what its encoders did to its tracks so far.
struct AlbumState {
  std::string folder{};
  std::vector<std::size_t> files{};
  std::size_t measured = 0;
  std::optional<AlbumGain> gain{};
  std::vector<EncoderDrift> drifts{};
};

// Everything the workers share.
class FolderRun {
 public:
  FolderRun(FolderRequest request, std::vector<MediaFile> files, std::vector<std::string> muxers,
            Console& console)
      : request_(std::move(request)),
        muxers_(std::move(muxers)),
        settings_(settings_record(request_)),
        files_(std::move(files)),
        console_(console) {
    outcomes_.assign(files_.size(), Outcome{});
    entries_.assign(files_.size(), ReportEntry{});
    warnings_.assign(files_.size(), {});
    inputs_.assign(files_.size(), InputFacts{});
    measured_.resize(files_.size());
    trying_openings_.assign(files_.size(), 0);
    standard_ = delivery_standard(request_);
    if (request_.album) {
      // The files of a folder, not of its subfolders, are one album.
      album_index_.resize(files_.size());
      for (std::size_t index = 0; index < files_.size(); ++index) {
        const std::string folder = text_of(path_of(files_[index].source).parent_path());
        auto found = std::find_if(albums_.begin(), albums_.end(),
                                  [&](const AlbumState& album) { return album.folder == folder; });
        if (found == albums_.end()) found = albums_.insert(albums_.end(), AlbumState{folder});
        found->files.push_back(index);
        album_index_[index] = static_cast<std::size_t>(found - albums_.begin());
      }
    }
    unfinished_ = files_.size();
    // An album's writes wait for its last measurement: album by album, the largest files are
    // measured first, so that the last to be measured is a short one.
    for (const AlbumState& album : albums_) {
      const std::vector<std::size_t> order = largest_first(album.files);
      measure_order_.insert(measure_order_.end(), order.begin(), order.end());
    }
  }

  ChildGroup& group() noexcept { return group_; }

  // Does the files, `jobs` at a time, until all are done or the group has been ended. A
  // worker that the system cannot start leaves the work to those that started; the reason when
  // none did.
  std::optional<std::string> run(std::size_t jobs) {
    std::vector<std::thread> workers;
    const std::size_t count = std::min(jobs, files_.size());
    workers.reserve(count);
    std::string failure;
    for (std::size_t worker = 0; worker < count; ++worker) {
      try {
        workers.emplace_back([this] { request_.album ? work_albums() : work(); });
      } catch (const std::system_error& error) {
        failure = error.code().message();
        break;
      }
    }
    if (!failure.empty() && !workers.empty()) {
      console_.report(std::string(program) + ": warning: only " + std::to_string(workers.size()) +
                          " of " + std::to_string(count) + " jobs could be started (" + failure +
                          "), so " + std::to_string(workers.size()) + " files are done at a time\n",
                      {});
    }
    for (std::thread& worker : workers) worker.join();
    if (workers.empty() && count > 0) return "cannot start a job: " + failure;
    return std::nullopt;
  }

  std::size_t count(Result result) const {
    return static_cast<std::size_t>(
        std::count_if(outcomes_.begin(), outcomes_.end(),
                      [result](const Outcome& outcome) { return outcome.result == result; }));
  }
  // The filter that a check found missing after a file failed, or none.
  std::optional<std::string> missing_filter_found() const {
    return missing_filter_.empty() ? std::nullopt : std::optional<std::string>(missing_filter_);
  }

  // The files that a standard judged and that do not meet it.
  std::size_t not_compliant() const {
    return static_cast<std::size_t>(
        std::count_if(outcomes_.begin(), outcomes_.end(), [](const Outcome& outcome) {
          return outcome.compliant.has_value() && !*outcome.compliant;
        }));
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
      begin(index);
      settle(index, guarded_process(index));
    }
  }

  // The work of --album: every file measured first, and the files of an album written once
  // all of its files are measured and its gain is known. A job takes a file to write before
  // one to measure, so that albums finish in turn; it waits only when neither is left.
  void work_albums() {
    for (;;) {
      std::size_t index = 0;
      bool measuring = false;
      {
        std::unique_lock lock(album_mutex_);
        for (;;) {
          if (group_.ended() || unfinished_ == 0) return;
          if (!ready_.empty()) {
            index = ready_.front();
            ready_.pop_front();
            break;
          }
          if (next_measure_ < files_.size()) {
            index = measure_order_[next_measure_++];
            measuring = true;
            break;
          }
          // Woken when an album is complete; the timeout sees an interrupt.
          album_wake_.wait_for(lock, std::chrono::milliseconds(100));
        }
      }
      std::optional<Outcome> outcome;
      if (measuring) {
        begin(index);
        auto measured = guarded_measure(index);
        bool waits = false;
        {
          std::lock_guard lock(album_mutex_);
          if (measured) {
            measured_[index] = std::move(measured.value());
          } else {
            outcome = measured.error();
          }
          AlbumState& album = albums_[album_index_[index]];
          // A file whose album waits for others tries its openings meanwhile, and is written
          // only after.
          waits = measured_[index] && album.measured + 1 < album.files.size();
          trying_openings_[index] = waits;
          if (++album.measured == album.files.size()) {
            settle_album(album);
            // The largest first, so that the last write of the album is a short one.
            std::vector<std::size_t> ready;
            for (std::size_t file : album.files) {
              if (measured_[file] && !trying_openings_[file]) ready.push_back(file);
            }
            ready = largest_first(std::move(ready));
            ready_.insert(ready_.end(), ready.begin(), ready.end());
            album_wake_.notify_all();
          }
        }
        if (waits) {
          try_openings_while_waiting(index, *measured_[index]);
          std::lock_guard lock(album_mutex_);
          trying_openings_[index] = false;
          const AlbumState& album = albums_[album_index_[index]];
          if (album.measured == album.files.size()) {
            ready_.push_back(index);
            album_wake_.notify_all();
          }
        }
      } else {
        try {
          outcome = finish(index, *measured_[index]);
        } catch (const std::exception& error) {
          outcome = failed(index, Failure{error.what()});
        }
        measured_[index].reset();
      }
      if (!outcome) continue;
      settle(index, *outcome);
      std::lock_guard lock(album_mutex_);
      --unfinished_;
      album_wake_.notify_all();
    }
  }

  // The files by their size, the largest first; of equal sizes, in their order.
  std::vector<std::size_t> largest_first(std::vector<std::size_t> files) const {
    std::stable_sort(files.begin(), files.end(),
                     [&](std::size_t a, std::size_t b) { return files_[a].size > files_[b].size; });
    return files;
  }

  void begin(std::size_t index) {
    entries_[index].input = files_[index].source;
    entries_[index].output = files_[index].target;
  }

  // Records a file's outcome: its report line and its progress.
  void settle(std::size_t index, Outcome outcome) {
    ReportEntry& entry = entries_[index];
    outcomes_[index] = outcome;
    outcomes_[index].warned = !warnings_[index].empty();
    if (outcome.result == Result::Interrupted) return;
    entry.result = request_.check_only && outcome.result == Result::Done
                       ? std::string("checked")
                       : std::string(result_name(outcome.result));
    for (const Warning& warning : warnings_[index]) {
      entry.warnings.push_back(warning.track.empty() ? warning.text
                                                     : warning.track + ": " + warning.text);
    }
    warnings_[index].clear();
    console_.record(render_report_line(entry));
    entry = ReportEntry{};  // what the report needed of it is written
    console_.update([&](FolderProgress& progress) {
      progress.finished(index, outcome.result == Result::Failed);
    });
  }

  Expected<Measured, Outcome> guarded_measure(std::size_t index) {
    try {
      return measure(index);
    } catch (const std::exception& error) {
      return failed(index, Failure{error.what()});
    }
  }

  // The album's one gain, from the blocks of every track that its files normalize, pooled, and
  // the highest of their true peaks. None for an album of one file, which is that file alone.
  void settle_album(AlbumState& album) {
    if (album.files.size() < 2) return;
    std::vector<const std::vector<double>*> blocks;
    double peak = -std::numeric_limits<double>::infinity();
    for (std::size_t file : album.files) {
      if (!measured_[file]) continue;
      const TracksMeasurement& measurement = measured_[file]->measurement;
      for (std::size_t track = 0; track < measurement.tracks.size(); ++track) {
        if (track >= measurement.input.audio.size() ||
            !selected(track, measurement.input.audio[track])) {
          continue;
        }
        const TrackMeter& meter = measurement.tracks[track].meter;
        const std::optional<MeteredTrack> figures = metered_track(meter);
        if (!figures || !std::isfinite(figures->i)) continue;
        blocks.push_back(&meter.blocks);
        peak = std::max(peak, figures->tp);
      }
    }
    album.gain = album_gain(request_.targets, pooled_loudness(blocks), peak);
  }

  // The album gain of the file's album, once known; none without --album.
  const std::optional<AlbumGain>& album_of(std::size_t index) const {
    static const std::optional<AlbumGain> none;
    if (!request_.album) return none;
    return albums_[album_index_[index]].gain;
  }

  // A linear track whose output a check measures: with --album, its encoder's drift is learned
  // from its opening and its first try, and foreseen in the first tries of the album's tracks
  // (of_album: an album of one file is that file alone).
  static bool drifts(const TrackPlan& plan) {
    return plan.action == TrackAction::Normalize && plan.checked &&
           plan.decision.mode == TrackMode::Linear && plan.input;
  }
  static EncoderDrift& drift_of(AlbumState& album, const TrackPlan& plan) {
    const std::vector<std::string> arguments = plan.encoding.arguments();
    for (EncoderDrift& drift : album.drifts) {
      if (drift.codec == plan.stream->codec_name() && drift.arguments == arguments) return drift;
    }
    return album.drifts.emplace_back(
        EncoderDrift{std::string(plan.stream->codec_name()), arguments});
  }
  static void add_drift(DriftSum& sum, double level, double peak) {
    sum.level += level;
    sum.peak += peak;
    ++sum.count;
  }

  // The tracks of an album share their kind of content and their encoder, and a lossy encoder
  // moves the level of each by much the same (a 128 kb/s MP3 of an MP3 some 0.5 to 0.7 LU
  // down, whatever the gain): a first try is aimed as a correction after the drift seen on the
  // album's first tries would aim it, or else on its openings, which saves that correction.
  // Whether each drifting track had a drift to go by.
  bool foresee_drifts(std::size_t index, std::vector<TrackPlan>& plans) {
    if (!request_.album) return true;
    std::lock_guard lock(album_mutex_);
    AlbumState& album = albums_[album_index_[index]];
    bool all = true;
    for (TrackPlan& plan : plans) {
      if (!drifts(plan) || !plan.decision.of_album || plan.foreseen) continue;
      const EncoderDrift& drift = drift_of(album, plan);
      const DriftSum& seen = drift.tries.count > 0 ? drift.tries : drift.openings;
      if (seen.count == 0) {
        all = false;
        continue;
      }
      plan.decision = foreseen(plan.targets, *plan.input, plan.decision, seen.level / seen.count,
                               seen.peak / seen.count);
      plan.best = plan.decision;
      plan.foreseen = true;
    }
    return all;
  }

  // The openings of the file's drifting tracks whose encoder the album has not seen yet (their
  // first opening_seconds) written alone at their gains and measured against the same blocks
  // of the input, for the album's first tries: an opening costs a few percent of a track, a
  // correction all of it. An opening that cannot be written or measured teaches nothing; what
  // went wrong there, the file's own pass meets and says.
  void try_openings(std::size_t index, const ContainerKind& kind,
                    const std::vector<TrackPlan>& plans) {
    constexpr int seconds = TrackMeter::opening_seconds;
    const auto& duration = inputs_[index].duration;
    if (!request_.album || !duration || *duration < 3 * seconds) return;
    std::vector<std::size_t> which;
    std::vector<TrackSource> sources(plans.size());
    {
      std::lock_guard lock(album_mutex_);
      AlbumState& album = albums_[album_index_[index]];
      for (std::size_t track = 0; track < plans.size(); ++track) {
        const TrackPlan& plan = plans[track];
        sources[track].encode = plan.action == TrackAction::Normalize;
        // Half of the opening's blocks above the gate, at least: not an opening of silence.
        if (drifts(plan) && plan.measured->meter.opening_blocks >= seconds * 5 &&
            drift_of(album, plan).openings.count == 0) {
          which.push_back(track);
        }
      }
    }
    if (which.empty()) return;
    const fs::path into = try_path(partial_path(file_path(files_[index].target)), 0);
    const bool written = !run_second_pass(index, kind, plans, {}, sources, into, seconds);
    std::vector<std::optional<MeteredTrack>> figures;
    const bool measured = written && !group_.ended() && !check_output(into, which, figures);
    remove_partial(index, into);
    if (!measured) return;
    std::lock_guard lock(album_mutex_);
    AlbumState& album = albums_[album_index_[index]];
    for (std::size_t at = 0; at < which.size(); ++at) {
      const TrackPlan& plan = plans[which[at]];
      const TrackMeter& meter = plan.measured->meter;
      const std::vector<double> opening(
          meter.blocks.begin(),
          meter.blocks.begin() + static_cast<std::ptrdiff_t>(meter.opening_blocks));
      const std::vector<double>* const blocks[] = {&opening};
      const double input = pooled_loudness(blocks);
      const std::optional<MeteredTrack>& output = figures[at];
      if (!output || !std::isfinite(output->i) || !std::isfinite(output->tp) ||
          !std::isfinite(input) || !meter.opening_peak) {
        continue;
      }
      // Bounded as metered_track bounds the whole track's: half a thousandth above the printed.
      const double peak = 20 * std::log10(*meter.opening_peak + 0.0005);
      add_drift(drift_of(album, plan).openings, output->i - (input + plan.decision.gain_db),
                output->tp - (peak + plan.decision.gain_db));
    }
  }

  // While its album waits for the measurement of its other files, a file's openings are tried
  // at the gains it would have alone: an encoder's drift hardly moves with the gain.
  void try_openings_while_waiting(std::size_t index, const Measured& measured) {
    if (request_.dry_run || measured.kind == nullptr) return;
    // Under the output's lock, as the file's tries; where it cannot be had, the write says why.
    const fs::path target = file_path(files_[index].target);
    std::error_code error;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    if (error) return;
    const auto lock = FileLock::take(lock_path(target));
    if (!lock) return;
    const std::vector<Warning> warnings = warnings_[index];
    const std::vector<TrackPlan> plans =
        plan_tracks(index, measured.measurement, *measured.kind, true);
    // Said when the file is planned for writing.
    warnings_[index] = warnings;
    if (!already_within(plans)) try_openings(index, *measured.kind, plans);
  }

  // What the first try's check found of each track that drifts, for the album's later tracks.
  void learn_drifts(std::size_t index, const std::vector<TrackPlan>& plans,
                    const std::vector<std::size_t>& which,
                    const std::vector<std::optional<MeteredTrack>>& figures) {
    if (!request_.album) return;
    std::lock_guard lock(album_mutex_);
    AlbumState& album = albums_[album_index_[index]];
    for (std::size_t at = 0; at < which.size(); ++at) {
      const TrackPlan& plan = plans[which[at]];
      const std::optional<MeteredTrack>& output = figures[at];
      if (!drifts(plan) || !plan.decision.of_album || !output || !std::isfinite(output->i) ||
          !std::isfinite(output->tp)) {
        continue;
      }
      const MeteredTrack predicted = predicted_output(*plan.input, plan.decision);
      add_drift(drift_of(album, plan).tries, output->i - predicted.i, output->tp - predicted.tp);
    }
  }

  // The album's figures in the file's report entry.
  void add_album_entry(std::size_t index) {
    const std::optional<AlbumGain>& gain = album_of(index);
    if (!gain) return;
    entries_[index].album = ReportAlbum{
        albums_[album_index_[index]].folder, *thousandths(gain->loudness), gain->gain_db,
        *thousandths(gain->loudness + gain->gain_db), gain->held_by_peak};
  }

  // "; album I -16.0 LUFS by a gain of +2.10 dB" of a track of an album, with how far below I
  // an album held by its peak is.
  std::string album_note(std::size_t index) const {
    const std::optional<AlbumGain>& gain = album_of(index);
    if (!gain) return {};
    const double level = gain->loudness + gain->gain_db;
    std::string note = "; album I " + one_decimal(level) + " LUFS by a gain of " +
                       gain_text(gain->gain_db) + " dB";
    if (gain->held_by_peak) {
      note += ", " + one_decimal(static_cast<double>(request_.targets.i) - level) + " LU below I " +
              target_text(request_.targets.i) + ", held by its true peak";
    }
    return note;
  }

  // What the run judges each file by: the preset's standard, or with --check-only and no preset
  // the targets, I within 0.5 LU; none otherwise.
  static std::optional<DeliveryStandard> delivery_standard(const FolderRequest& request) {
    if (request.preset != nullptr) {
      return DeliveryStandard{std::stod(std::string(request.preset->i)), request.preset->tolerance,
                              std::stod(std::string(request.preset->tp)),
                              request.preset->max_short_term};
    }
    if (!request.check_only) return std::nullopt;
    return DeliveryStandard{static_cast<double>(request.targets.i), 0.5,
                            static_cast<double>(request.targets.tp), std::nullopt};
  }

  // The highest short-term loudness that the preset's standard allows, where it limits it.
  std::optional<double> short_term_limit() const {
    return request_.preset != nullptr ? request_.preset->max_short_term : std::nullopt;
  }

  std::string standard_name() const {
    return request_.preset != nullptr ? std::string(request_.preset->name)
                                      : std::string("the targets");
  }

  // Judges the tracks in the report entry, by the figures that `figures` gives for each (none
  // for a track that is not judged): the entry's verdict, and the text that the line adds when
  // it misses ("; not compliant with ebu-r128: I -21.3 LUFS, not within 0.5 LU of -23").
  std::string judge_by_standard(std::size_t index,
                                const std::vector<std::optional<MeteredTrack>>& figures) {
    if (!standard_) return {};
    ReportEntry& entry = entries_[index];
    std::vector<std::string> misses;
    bool compliant = true;
    bool judged = false;
    for (std::size_t track = 0; track < figures.size() && track < entry.tracks.size(); ++track) {
      if (!figures[track]) continue;
      judged = true;
      const std::vector<std::string> missed = standard_misses(*standard_, *figures[track]);
      entry.tracks[track].compliant = missed.empty();
      if (standard_->max_short_term) {
        entry.tracks[track].output_max_short_term = thousandths(figures[track]->max_short_term);
      }
      compliant = compliant && missed.empty();
      for (const std::string& miss : missed) {
        misses.push_back(figures.size() > 1 ? "track " + std::to_string(track) + " " + miss : miss);
      }
    }
    // A file none of whose figures are known (--no-check) gets no verdict.
    if (!judged) return {};
    entry.compliant = compliant;
    entry.standard = request_.preset != nullptr ? std::string(request_.preset->name) : "targets";
    if (compliant) return {};
    std::string text = "; not compliant with " + standard_name() + ": ";
    for (const std::string& miss : misses) text += (&miss == &misses.front() ? "" : "; ") + miss;
    return text;
  }

  // Whether every track to normalize already measures within --skip-within of its I and at most
  // TP, as the meter shows it: the file is then copied as it is.
  bool already_within(const std::vector<TrackPlan>& plans) const {
    if (!request_.skip_within) return false;
    bool any = false;
    for (const TrackPlan& plan : plans) {
      if (plan.action != TrackAction::Normalize) continue;
      if (!plan.input ||
          !(std::abs(plan.input->i - static_cast<double>(plan.targets.i)) <=
            *request_.skip_within + 1e-9) ||
          !(plan.input->shown_tp <= static_cast<double>(plan.targets.tp) + 1e-9)) {
        return false;
      }
      any = true;
    }
    return any;
  }

  // "copied: in/a.mp3 -> out/a.mp3 (I -16.1 LUFS, TP -1.5 dBTP, within 0.5 LU of I -16)"
  std::string copy_line(std::string_view what, const MediaFile& file,
                        const std::vector<TrackPlan>& plans) const {
    std::string text;
    for (std::size_t track = 0; track < plans.size(); ++track) {
      const TrackPlan& plan = plans[track];
      if (plan.action != TrackAction::Normalize) continue;
      text += text.empty() ? " (" : "; ";
      if (plans.size() > 1) text += "track " + std::to_string(track) + ": ";
      text += "I " + one_decimal(plan.input->i) + " LUFS, TP " + one_decimal(plan.input->shown_tp) +
              " dBTP";
    }
    char within[32];
    std::snprintf(within, sizeof within, "%g", *request_.skip_within);
    return std::string(what) + ": " + shown_name(file.source) + " -> " + shown_name(file.target) +
           text + ", within " + within + " LU of I " + target_text(request_.targets.i) + ")\n";
  }

  // Copies the input to its output byte for byte, under the partial name until it is whole.
  Outcome copy_as_it_is(std::size_t index, std::vector<TrackPlan>& plans,
                        const std::optional<InputState>& before) {
    const MediaFile& file = files_[index];
    const fs::path target = file_path(file.target);
    auto lock = lock_output(index);
    if (!lock) return lock.error();
    const fs::path partial = try_path(partial_path(target), 0);
    std::error_code error;
    fs::copy_file(file_path(file.source), partial, fs::copy_options::overwrite_existing, error);
    if (!error) {
      if (auto changed = input_changed(file, before)) {
        remove_partial(index, partial);
        return failed(index, std::move(*changed));
      }
      fs::rename(partial, target, error);
    }
    if (error) {
      const std::string reason = plain_text(error);
      remove_partial(index, partial);
      return failed(index, Failure{"cannot copy it to " + shown_name(file.target) + ": " + reason});
    }
    std::vector<std::optional<MeteredTrack>> figures(plans.size());
    for (std::size_t track = 0; track < plans.size(); ++track) {
      TrackPlan& plan = plans[track];
      if (plan.action != TrackAction::Normalize) continue;
      plan.output = plan.input;
      plan.best.gain_db = 0;
      plan.landing = judge_landing(plan.targets, plan.decision, *plan.output);
      figures[track] = plan.output;
    }
    entries_[index].tracks = report_tracks(plans, request_.targets, true);
    for (ReportTrack& track : entries_[index].tracks) {
      if (track.action == "normalized") {
        track.action = "copied";
        track.measured = true;
      }
    }
    const std::string verdict = judge_by_standard(index, figures);
    std::string line = copy_line("copied", file, plans);
    line.insert(line.size() - 2, verdict);
    console_.report(warning_lines(index), line);
    return Outcome{Result::Copied, false, entries_[index].compliant};
  }

  // --check-only: the file's verdict by the standard, from the figures of the one decode.
  Outcome checked_only(std::size_t index, const TracksMeasurement& measurement) {
    ReportEntry& entry = entries_[index];
    entry.output.clear();
    std::vector<std::optional<MeteredTrack>> figures;
    std::string shown;
    const bool several = measurement.input.audio.size() > 1;
    for (std::size_t track = 0; track < measurement.input.audio.size(); ++track) {
      const InputStream& stream = measurement.input.audio[track];
      ReportTrack report;
      report.index = track;
      report.stream = stream.index;
      report.language = stream.language;
      report.title = stream.title;
      report.codec = std::string(stream.codec_name());
      report.action = "checked";
      std::optional<MeteredTrack> metered;
      if (track < measurement.tracks.size())
        metered = metered_track(measurement.tracks[track].meter);
      if (metered) {
        report.input_i = thousandths(metered->i);
        report.input_tp = thousandths(metered->shown_tp);
        report.input_lra = thousandths(metered->lra);
        if (standard_->max_short_term)
          report.input_max_short_term = thousandths(metered->max_short_term);
      }
      if (!selected(track, stream)) {
        report.action = "copied";
        metered.reset();
      } else if (!metered) {
        warn(index, "the meter gave no figures for it", several ? track_label(track, stream) : "");
      }
      if (metered) {
        shown += shown.empty() ? " (" : "; ";
        if (several) shown += "track " + std::to_string(track) + ": ";
        shown += input_figures(*metered);
        if (standard_->max_short_term) {
          shown += ", short-term at most " + one_decimal(metered->max_short_term) + " LUFS";
        }
      }
      entry.tracks.push_back(std::move(report));
      figures.push_back(metered);
    }
    if (!shown.empty()) shown += ")";
    const std::string verdict = judge_by_standard(index, figures);
    const bool compliant = entry.compliant.value_or(false);
    console_.report(warning_lines(index),
                    std::string(compliant ? "compliant: " : "not compliant: ") +
                        shown_name(files_[index].source) + shown +
                        (compliant ? "" : verdict.substr(verdict.find(':'))) + "\n");
    return Outcome{Result::Done, false, compliant};
  }

  // Reports a failure of the file, unless the run is being interrupted: then the failure is the
  // interrupt's doing and not the file's.
  Outcome failed(std::size_t index, Failure failure) {
    if (group_.ended()) return Outcome{Result::Interrupted};
    console_.report(warning_lines(index) + "failed: " + shown_name(files_[index].source) + ": " +
                        failure.reason + "\n" + failure.details,
                    {});
    entries_[index].reason = std::move(failure.reason);
    return Outcome{Result::Failed};
  }

  void warn(std::size_t index, std::string text, std::string track = {}) {
    warnings_[index].push_back(Warning{std::move(track), std::move(text)});
  }

  // The file's warnings, a line each: "gainscout-folder: warning: NAME: track 1 (fra): ...".
  std::string warning_lines(std::size_t index) const {
    std::string lines;
    for (const Warning& warning : warnings_[index]) {
      lines += std::string(program) + ": warning: " + shown_name(files_[index].source) + ": " +
               (warning.track.empty() ? "" : warning.track + ": ") + warning.text + "\n";
    }
    return lines;
  }

  // A fault of this program on one file (an exception that nothing on the way turned into a
  // result) fails that file, not the whole run: the others and the summary still come.
  Outcome guarded_process(std::size_t index) {
    try {
      return process(index);
    } catch (const std::exception& error) {
      return failed(index, Failure{error.what()});
    }
  }

  // The hooks of a measuring pass: in this run's group, with the file's progress when given.
  PassHooks pass_hooks(std::optional<std::size_t> progress_of) {
    PassHooks hooks;
    hooks.group = &group_;
    hooks.program = program;
    hooks.inherit_directory = true;
    hooks.after_exit = after_exit;
    if (progress_of) {
      hooks.on_stats = [this, index = *progress_of](const Stats& stats,
                                                    std::optional<double> duration) {
        console_.update([&](FolderProgress& progress) {
          progress.measuring(index, stats.time.value_or(0), duration);
        });
      };
    }
    return hooks;
  }

  // The failure line of a file whose output would be written inside the input folder (a link
  // under OUTPUT into INPUT, or an OUTPUT that holds INPUT): nothing under INPUT is written.
  std::optional<Failure> writes_into_input(const MediaFile& file) const {
    const fs::path target = file_path(file.target);
    const std::optional<fs::path> reached =
        input_reached(target, path_of(request_.input), path_of(request_.output));
    if (!reached) return std::nullopt;
    std::string how = "the output folder holds the input folder";
    // The link on the way that leads there, if there is one.
    fs::path walked;
    for (const fs::path& part : target.parent_path()) {
      walked /= part;
      std::error_code error;
      if (fs::is_symlink(fs::symlink_status(walked, error))) {
        how = "the link " + shown_name(text_of(walked)) + " leads there";
        break;
      }
    }
    return Failure{"its output " + shown_name(file.target) + " would be written at " +
                   shown_name(text_of(*reached)) + ", inside the input folder (" + how +
                   "), so nothing is written for it"};
  }

  // Passes over a file that another run writes, or has written since the scan, saying so; or,
  // `quietly`, one that is done.
  Outcome skipped(std::size_t index, std::string reason, bool quietly = false) {
    const MediaFile& file = files_[index];
    console_.report(
        warning_lines(index),
        quietly ? std::string() : "skipped: " + shown_name(file.source) + ": " + reason + "\n");
    entries_[index].reason = std::move(reason);
    return Outcome{Result::Skipped};
  }

  // Leaves a file alone that holds nothing to normalize.
  Outcome ignored(std::size_t index, std::string reason) {
    const MediaFile& file = files_[index];
    console_.report(warning_lines(index),
                    "ignored: " + shown_name(file.source) + ": " + reason + "\n");
    entries_[index].reason = std::move(reason);
    return Outcome{Result::Ignored};
  }

  // Removes a partial file; one that cannot be removed is named in a warning.
  void remove_partial(std::size_t index, const fs::path& partial) {
    std::error_code error;
    fs::remove(partial, error);
    if (error && error != std::errc::no_such_file_or_directory) {
      warn(index, "cannot remove the partial file " + shown_name(text_of(partial)) + ": " +
                      plain_text(error));
    }
  }

  // Takes the output's lock, so that no other run writes it or its tries meanwhile, and
  // removes the tries that a run which was ended left behind. A failure line, or the outcome of
  // a file that another run has, when it cannot be taken.
  Expected<FileLock, Outcome> lock_output(std::size_t index) {
    const MediaFile& file = files_[index];
    const fs::path target = file_path(file.target);
    std::error_code error;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    if (error) {
      return failed(index,
                    Failure{"cannot make the folder " + shown_name(text_of(target.parent_path())) +
                            ": " + plain_text(error)});
    }
    auto lock = FileLock::take(lock_path(target));
    if (!lock) {
      if (lock.error().held) {
        return skipped(index, "another run is writing " + shown_name(file.target));
      }
      return failed(index, Failure{"cannot lock " + shown_name(text_of(lock_path(target))) + ": " +
                                   lock.error().error.plain()});
    }
    if (!file.redo && output_is_newer(target, file_path(file.source))) {
      return skipped(index, "another run has written " + shown_name(file.target));
    }
    for (std::size_t attempt = 0; attempt < max_tries; ++attempt) {
      remove_partial(index, try_path(partial_path(target), attempt));
    }
    remove_partial(index, cover_path(target));
    return std::move(lock.value());
  }

  // An output written before: done, unless it records other settings than this run's; then it
  // is written again, saying so.
  std::optional<Outcome> done_before(std::size_t index) {
    MediaFile& file = files_[index];
    if (!file.written_before) return std::nullopt;
    const FfmpegListing described =
        ffmpeg_listing({"-nostdin", "-i", system_text(file.target)}, false);
    const std::optional<std::string> recorded = read_settings_record(described.text);
    if (!recorded || *recorded == settings_) {
      return skipped(index, "the output is newer than the input", true);
    }
    file.redo = true;
    console_.report({}, "redo: " + shown_name(file.source) + ": " + shown_name(file.target) +
                            " was made with " + shown_name(*recorded) + ", not " + settings_ +
                            "\n");
    return std::nullopt;
  }

  // The kind of the file's output, by its own extension (one file may be written into
  // another container), or why it cannot be written by this ffmpeg or on this system: found
  // before anything is measured.
  Expected<const ContainerKind*, Failure> output_kind(const MediaFile& file) const {
    const fs::path target = file_path(file.target);
    const std::string extension = text_of(target.extension());
    const ContainerKind* kind = container_kind(
        extension.empty() ? std::string_view() : std::string_view(extension).substr(1));
    if (kind == nullptr) {
      return Failure("its output " + shown_name(file.target) +
                     " has no media extension that gainscout-folder writes (--help lists them)");
    }
    if (!muxers_.empty() &&
        std::find(muxers_.begin(), muxers_.end(), kind->muxer) == muxers_.end()) {
      return Failure("this ffmpeg cannot write " + std::string(kind->extension) +
                     " files: it has no " + std::string(kind->muxer) + " muxer");
    }
    if (auto refused = refused_name(text_of(target.filename()))) {
      return Failure("its output " + shown_name(file.target) + " cannot be made: " + *refused);
    }
    return kind;
  }

  Outcome process(std::size_t index) {
    auto measured = measure(index);
    if (!measured) return measured.error();
    return finish(index, measured.value());
  }

  // Everything before the second pass: what is done already, where the output would go, and
  // one decode that measures every track; the outcome when that is all.
  Expected<Measured, Outcome> measure(std::size_t index) {
    if (!request_.check_only) {
      if (auto done = done_before(index)) return *done;
    }
    const MediaFile& file = files_[index];
    Measured result;
    if (!request_.check_only) {
      if (auto failure = writes_into_input(file)) return failed(index, *failure);
      const auto writable = output_kind(file);
      if (!writable) return failed(index, writable.error());
      result.kind = writable.value();
    }
    result.before = input_state(file.source);
    RunSettings settings{system_text(file.source), request_.targets};
    PassHooks analysis = pass_hooks(index);
    // The standard meter on every track; loudnorm's analysis only where a dynamic pass may
    // need its values, in the same decode.
    analysis.analysis.meter = true;
    // A standard that limits the short-term loudness may need a dynamic pass to hold it.
    analysis.analysis.loudnorm = request_.dynamic || short_term_limit();
    analysis.analysis.dual_mono = request_.dual_mono;
    auto measured = measure_tracks(settings, analysis);
    if (group_.ended()) return Outcome{Result::Interrupted};
    if (!measured) {
      const TracksFailure& failure = measured.error();
      if (failure.no_audio) {
        return ignored(index, no_audio_reason(failure.input));
      }
      if (request_.check_only && filters_missing()) {
        // Every file would fail alike: the run stops and says why.
        group_.end_all();
        return Outcome{Result::Interrupted};
      }
      return failed(index, Failure{failure.error.message(), failure.error.details()});
    }
    result.measurement = std::move(measured.value());
    TracksMeasurement& measurement = result.measurement;
    if (auto unchosen = none_chosen(measurement.input)) return ignored(index, *unchosen);
    if (measurement.decoding_errors > 0) {
      warn(index, "ffmpeg reported " + std::to_string(measurement.decoding_errors) +
                      " decoding error" + (measurement.decoding_errors == 1 ? "" : "s") +
                      "; the measurement covers what it could decode: " +
                      quoted_as_said(measurement.first_decoding_error));
    }
    if (request_.check_only) return result;
    read_stream_rates(index, measurement.input);
    inputs_[index].duration = measurement.input.duration;
    if (result.kind->extension == "mp3") {
      inputs_[index].mp3 = read_mp3_layout(file_path(file.source));
    }
    return result;
  }

  // What the measurement makes of the file: its plans, then the verdict (--check-only), the
  // lines of a dry run, a copy (--skip-within) or the second pass.
  Outcome finish(std::size_t index, Measured& measured) {
    const MediaFile& file = files_[index];
    TracksMeasurement& measurement = measured.measurement;
    if (request_.check_only) return checked_only(index, measurement);
    const ContainerKind& kind = *measured.kind;
    std::vector<TrackPlan> plans = plan_tracks(index, measurement, kind);
    entries_[index].tracks = report_tracks(plans, request_.targets, false);
    add_album_entry(index);
    for (const TrackPlan& plan : plans) {
      if (plan.action == TrackAction::Normalize && plan.encoding.encoder.empty()) {
        return failed(index,
                      Failure("this ffmpeg has no encoder for " + std::string(kind.usual_codec) +
                              ", which " + std::string(kind.extension) + " files take"));
      }
    }
    const bool within = already_within(plans);
    if (request_.dry_run) {
      console_.report(warning_lines(index),
                      within ? copy_line("would copy", file, plans) : dry_run_lines(file, plans));
      return Outcome{within ? Result::Copied : Result::Done};
    }
    if (within) return copy_as_it_is(index, plans, measured.before);
    inputs_[index].pictures = measurement.input.pictures;
    return write(index, kind, plans, measured.before);
  }

  // The rate that each lossy audio stream really has, from the bytes of its packets, where
  // it is needed: the container tells none (Matroska, WebM, Ogg; the file's rate holds the
  // cover art and the other streams), or the encoder lands by the content and its output is
  // to meet it (a Vorbis stream's own rate is the one it was asked for). A stream without a
  // rate of its own is asked for the one it has.
  void read_stream_rates(std::size_t index, InputRecord& input) {
    std::vector<std::uint32_t>& rates = inputs_[index].rates;
    rates.assign(input.audio.size(), 0);
    const bool needed = std::any_of(input.audio.begin(), input.audio.end(), [&](const auto& s) {
      return !is_lossless_codec(s.codec_name()) &&
             (s.bit_rate == 0 || lands_by_content(s.codec_name()));
    });
    if (!needed || !input.duration || *input.duration <= 0) return;
    for (const auto& [stream, rate] :
         audio_rates(system_text(files_[index].source), *input.duration)) {
      for (std::size_t track = 0; track < input.audio.size(); ++track) {
        InputStream& audio = input.audio[track];
        if (audio.index != stream) continue;
        rates[track] = rate;
        if (audio.bit_rate == 0) audio.bit_rate = rate;
      }
    }
  }

  // What becomes of each audio track: normalized with its own gain (or dynamically, with
  // --dynamic, where its peak or range keeps it from I) and its own encoding, or copied as it is
  // (not chosen with -a, or without a loudness to start from), with the warnings that say why,
  // each naming the track when the file has several.
  std::vector<TrackPlan> plan_tracks(std::size_t index, const TracksMeasurement& measurement,
                                     const ContainerKind& kind, bool alone = false) {
    std::vector<TrackPlan> plans;
    const bool several = measurement.input.audio.size() > 1;
    for (std::size_t track = 0; track < measurement.input.audio.size(); ++track) {
      const InputStream& stream = measurement.input.audio[track];
      const TrackMeasurement& measured = measurement.tracks[track];
      TrackPlan plan;
      plan.stream = &stream;
      plan.measured = &measured;
      plan.input = metered_track(measured.meter);
      const std::string about = several ? track_label(track, stream) : std::string();
      std::optional<TrackDecision> decision;
      plan.targets = request_.targets;
      static const std::optional<AlbumGain> no_album;
      const std::optional<AlbumGain>& album = alone ? no_album : album_of(index);
      if (album && plan.input && std::isfinite(plan.input->i)) {
        // One gain for every track of the album; each is judged at the level it brings it to.
        decision = TrackDecision{TrackMode::Linear, album->gain_db, album->held_by_peak, 0, true};
        plan.targets.i = static_cast<float>(plan.input->i + album->gain_db);
      } else if (plan.input && !album) {
        decision = decide_track(request_.targets, *plan.input, request_.dynamic);
        if (decision && short_term_limit()) {
          decision =
              held_to_short_term(request_.targets, *plan.input, *decision, *short_term_limit());
        }
      }
      if (decision && decision->mode == TrackMode::Dynamic && !measured.loudness) {
        // loudnorm's dynamic mode needs loudnorm's own values of the track.
        warn(index, measured.failure + "; it is normalized linearly", about);
        decision = decide_track(request_.targets, *plan.input, false);
      }
      if (!selected(track, stream)) {
        plan.action = TrackAction::Copy;
      } else if (!decision) {
        plan.action = TrackAction::Copy;
        warn(index,
             (plan.input ? std::string("it has no loudness to normalize (silence, or nothing "
                                       "above the meter's gate)")
                         : std::string("the meter gave no figures for it")) +
                 "; it is copied unchanged",
             about);
      } else {
        plan.action = TrackAction::Normalize;
        plan.decision = *decision;
        plan.best = *decision;
        plan.encoding = choose_encoding(
            kind, stream, measurement.input,
            needs_encoder_list(kind, stream) ? encoders(index) : std::span<const std::string>());
        // A VBR MP3 stays VBR, at LAME's quality where the file says it, else at V2, LAME's
        // standard.
        const auto& mp3 = inputs_[index].mp3;
        if (mp3 && mp3->vbr && plan.encoding.keeps_codec && plan.encoding.encoder == "libmp3lame") {
          plan.encoding.vbr_quality = mp3->vbr_quality.value_or(2);
          plan.encoding.bit_rate = 0;
        }
        plan.checked =
            request_.check && (decision->mode == TrackMode::Dynamic || !plan.encoding.lossless);
        if (plan.checked && plan.encoding.keeps_codec && plan.encoding.bit_rate > 0 &&
            lands_by_content(stream.codec_name())) {
          plan.input_rate = inputs_[index].rates[track];
        }
      }
      plans.push_back(std::move(plan));
    }
    return plans;
  }

  // Whether -a chose the track: by its number among the audio streams, or by its language.
  bool selected(std::size_t track, const InputStream& stream) const {
    if (request_.audio.empty()) return true;
    return std::any_of(
        request_.audio.begin(), request_.audio.end(),
        [&](const std::string& choice) { return chooses(choice, track, stream.language); });
  }

  // Why a file is left alone when -a chose none of its tracks: what it chose and what the file
  // has. None when it chose some.
  std::optional<std::string> none_chosen(const InputRecord& input) const {
    if (request_.audio.empty()) return std::nullopt;
    std::string tracks;
    for (std::size_t track = 0; track < input.audio.size(); ++track) {
      if (selected(track, input.audio[track])) return std::nullopt;
      tracks += (track == 0 ? "" : ", ") + track_label(track, input.audio[track]);
    }
    std::string choices;
    for (const std::string& choice : request_.audio) {
      choices += (choices.empty() ? "" : ",") + choice;
    }
    return "-a " + choices + " chooses none of its audio tracks: " + tracks;
  }

  // "I -16.0 LUFS, TP -1.3 dBTP, LRA 5.2 LU"
  static std::string input_figures(const MeteredTrack& figures) {
    return "I " + one_decimal(figures.i) + " LUFS, TP " + one_decimal(figures.shown_tp) +
           " dBTP, LRA " + one_decimal(figures.lra) + " LU";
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
      if (plan.input) line += input_figures(*plan.input) + "; ";
      if (plan.action == TrackAction::Normalize) {
        line += "would write " + shown_name(file.target) + " " +
                (plan.decision.mode == TrackMode::Dynamic
                     ? std::string("dynamically")
                     : "linearly, by a gain of " + gain_text(plan.decision.gain_db) + " dB") +
                " with " +
                (plan.encoding.encoder.empty() ? std::string("ffmpeg's default encoder")
                                               : plan.encoding.encoder);
        if (plan.encoding.bit_rate > 0) {
          line += " at " + std::to_string(plan.encoding.bit_rate) + " kb/s";
        }
        if (plan.decision.held_by_peak) {
          line += ", " + below_note(predicted_output(*plan.input, plan.decision).i);
        }
      } else {
        line += "would copy it unchanged";
      }
      lines += line + "\n";
    }
    return lines;
  }

  // A gain in hundredths, with its sign: "+6.40", "-2.45".
  static std::string gain_text(double gain_db) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f", gain_db);
    return text;
  }

  // "6.3 LU below I -16, held by its true peak"
  std::string below_note(double level) const {
    return one_decimal(static_cast<double>(request_.targets.i) - level) + " LU below I " +
           target_text(request_.targets.i) + ", held by its true peak";
  }

  // Where each audio track of a written file comes from: encoded from the input, or copied
  // from one of the pass's inputs (0 is the input itself, the others earlier tries).
  struct TrackSource {
    bool encode = false;
    std::size_t input = 0;
  };

  // Runs a second pass into `into`, of the first `seconds` alone where they are given; the
  // failure line (with ffmpeg's last words) when it failed, none when the file is whole.
  std::optional<Failure> run_second_pass(std::size_t index, const ContainerKind& kind,
                                         const std::vector<TrackPlan>& plans,
                                         const std::vector<fs::path>& tries,
                                         const std::vector<TrackSource>& sources,
                                         const fs::path& into, int seconds = 0) {
    const MediaFile& file = files_[index];
    const std::string name = shown_name(file.source);
    const std::vector<std::string> arguments =
        second_pass_arguments(index, kind, plans, tries, sources, text_of(into), seconds);
    auto child = ChildProcess::start("ffmpeg", arguments, {}, ChildProcess::Interrupts::OwnersOnly);
    if (!child) return Failure{"ffmpeg cannot be started: " + child.error().error.plain()};
    LineTail tail(file.source);
    StatsReader stats;
    bool hidden = false;
    std::optional<SystemError> read_error;
    std::optional<ChildExit> exit;
    {
      const ChildGroup::Membership membership(&group_, child.value());
      read_error = child.value().drain(
          {},
          [&](std::string_view piece) {
            tail.feed(piece);
            // ffmpeg has made the file by its first stats line: hidden on Windows as soon as
            // it is there, where a leading dot hides nothing.
            const bool fresh = stats.feed(piece);
            if (fresh && !hidden) {
              set_hidden(into, true);
              hidden = true;
            }
            if (fresh && stats.latest().time && seconds == 0) {
              const double time = *stats.latest().time;
              console_.update([&](FolderProgress& progress) { progress.writing(index, time); });
            }
          },
          after_exit);
      if (read_error) child.value().end();
      auto ended = child.value().wait();
      if (ended) exit = ended.value();
    }
    if (exit && exit->succeeded() && !read_error) {
      set_hidden(into, true);
      return std::nullopt;
    }
    std::string how = !exit               ? "could not be waited for"
                      : exit->signal != 0 ? "was ended by signal " + std::to_string(exit->signal)
                                          : "ended with status " + ffmpeg_status(exit->code);
    if (read_error) how = "could not be read: " + read_error->plain();
    return Failure{"the second pass (ffmpeg) " + how, ffmpeg_said(tail.finish())};
  }

  // Measures the tracks of `written` that `which` names with the standard meter; a reason when it
  // could not be measured, and why. The figures are by position in `which`.
  std::optional<std::string> check_output(const fs::path& written,
                                          const std::vector<std::size_t>& which,
                                          std::vector<std::optional<MeteredTrack>>& figures) {
    RunSettings settings{text_of(written), request_.targets};
    PassHooks check = pass_hooks(std::nullopt);
    check.analysis = TrackAnalysis{true, false, which, request_.dual_mono};
    auto measured = measure_tracks(settings, check);
    if (!measured) return measured.error().error.message();
    figures.assign(which.size(), std::nullopt);
    for (std::size_t at = 0; at < which.size() && at < measured.value().tracks.size(); ++at) {
      figures[at] = metered_track(measured.value().tracks[at].meter);
    }
    return std::nullopt;
  }

  // Writes the file's cover art, its front cover or else its first picture, as the metadata
  // file that gives an Ogg output its METADATA_BLOCK_PICTURE tag. Its path, or none when the
  // file has no picture, or one that cannot be carried over (a warning says so).
  fs::path write_cover(std::size_t index, const fs::path& target) {
    const std::vector<AttachedPicture>& pictures = inputs_[index].pictures;
    if (pictures.empty()) return {};
    const auto front = std::find_if(pictures.begin(), pictures.end(), [](const auto& picture) {
      return picture.comment == "Cover (front)";
    });
    const AttachedPicture& picture = front != pictures.end() ? *front : pictures.front();
    constexpr std::size_t most = std::size_t{64} << 20;
    const FfmpegListing read =
        ffmpeg_listing({"-nostdin", "-v", "error", "-i", system_text(files_[index].source), "-map",
                        picture.index, "-c", "copy", "-f", "image2pipe", "-"},
                       true, most);
    std::string block;
    if (read.read && read.succeeded && !read.text.empty() && read.text.size() < most) {
      block = flac_picture_block(picture, read.text);
    }
    const fs::path path = cover_path(target);
    std::optional<SystemError> error;
    if (!block.empty()) {
      auto file = open_for_writing(path);
      error = file ? write_whole(file.value().get(), picture_metadata_file(block))
                   : std::optional<SystemError>(file.error());
      if (!error) {
        set_hidden(path, true);
        return path;
      }
      remove_partial(index, path);
    }
    warn(index, "its cover art (" + picture.codec + ") cannot be carried into the output" +
                    (error ? ": " + error->plain() : std::string()) + ", so it is dropped");
    return {};
  }

  // The rate in kb/s of each audio track of a try, for the tracks whose encoder lands by the
  // content (0 for the others, and where it cannot be read): one reading of its packets.
  std::vector<std::uint32_t> output_rates(std::size_t index, const fs::path& written,
                                          const std::vector<TrackPlan>& plans) {
    std::vector<std::uint32_t> rates(plans.size(), 0);
    const auto& duration = inputs_[index].duration;
    const bool wanted = std::any_of(plans.begin(), plans.end(), [](const TrackPlan& plan) {
      return plan.input_rate > 0 && (!plan.rate_corrected || plan.rate_pending);
    });
    if (!wanted || !duration || *duration <= 0) return rates;
    const auto written_rates = audio_rates(text_of(written), *duration);
    for (std::size_t track = 0; track < plans.size() && track < written_rates.size(); ++track) {
      rates[track] = written_rates[track].second;
    }
    return rates;
  }

  // The failure line of an input that is not as it was when it was measured: what was written
  // from it is neither what was measured nor what the input is now. None when it is unchanged.
  static std::optional<Failure> input_changed(const MediaFile& file,
                                              const std::optional<InputState>& before) {
    const std::optional<InputState> now = input_state(file.source);
    if (now && now == before) return std::nullopt;
    return Failure{"the input " + std::string(now ? "changed" : "went away") +
                   " while it was being normalized, so nothing is written; a new run takes it "
                   "as it is then"};
  }

  // Writes the file: a first try of every normalized track, then, for each track that a check
  // found off target, further tries of that track alone (the others copied from the try that
  // holds their best), each judged, and the best of each track kept.
  Outcome write(std::size_t index, const ContainerKind& kind, std::vector<TrackPlan>& plans,
                const std::optional<InputState>& before) {
    const MediaFile& file = files_[index];
    const std::string name = shown_name(file.source);
    const fs::path target = file_path(file.target);
    auto lock = lock_output(index);
    if (!lock) return lock.error();
    RemovedAtEnd cover;
    if (holds_cover_as_tag(kind)) cover.path = write_cover(index, target);
    std::error_code error;
    std::vector<fs::path> tries;
    const auto remove_tries = [&] {
      for (const fs::path& written : tries) remove_partial(index, written);
    };
    // One pass into a new try; the tracks that it encodes are those `encode` names.
    bool rate_refused = false;
    const auto pass = [&](const std::vector<TrackSource>& sources) -> std::optional<Outcome> {
      const fs::path into = try_path(partial_path(target), tries.size());
      auto failure = run_second_pass(index, kind, plans, tries, sources, into);
      tries.push_back(into);
      if (group_.ended()) {
        remove_tries();
        return Outcome{Result::Interrupted};
      }
      // An encoder that refuses a corrected rate leaves the tracks with their tries so far.
      const bool rate_try = std::any_of(plans.begin(), plans.end(),
                                        [](const TrackPlan& plan) { return plan.rate_pending; });
      if (failure && rate_try && !input_changed(file, before)) {
        remove_partial(index, tries.back());
        tries.pop_back();
        for (TrackPlan& plan : plans) {
          if (!plan.rate_pending) continue;
          warn(index,
               "the encoder did not take " + std::to_string(plan.encoding.bit_rate) +
                   " kb/s, so the track is kept as it was first written",
               plans.size() > 1
                   ? track_label(static_cast<std::size_t>(&plan - plans.data()), *plan.stream)
                   : std::string());
          plan.rate_pending = false;
        }
        rate_refused = true;
        return std::nullopt;
      }
      if (failure) {
        remove_tries();
        // ffmpeg's own failure on an input that went away says less than this.
        if (auto changed = input_changed(file, before)) failure = std::move(changed);
        return failed(index, std::move(*failure));
      }
      return std::nullopt;
    };

    if (!foresee_drifts(index, plans)) {
      try_openings(index, kind, plans);
      if (group_.ended()) return Outcome{Result::Interrupted};
      foresee_drifts(index, plans);
    }
    std::vector<TrackSource> sources(plans.size());
    for (std::size_t track = 0; track < plans.size(); ++track) {
      sources[track].encode = plans[track].action == TrackAction::Normalize;
    }
    if (auto ended = pass(sources)) return *ended;
    for (TrackPlan& plan : plans) {
      // Linear and lossless: it is what the gain makes of the input, to the sample. Unchecked
      // lossy outputs (--no-check) are not known.
      if (plan.action == TrackAction::Normalize && !plan.checked &&
          plan.decision.mode == TrackMode::Linear && plan.encoding.lossless) {
        plan.output = predicted_output(*plan.input, plan.decision);
        plan.landing = judge_landing(plan.targets, plan.decision, *plan.output);
      }
    }
    for (int attempt = 0;; ++attempt) {
      std::vector<std::size_t> which;
      for (std::size_t track = 0; track < plans.size(); ++track) {
        if (sources[track].encode && plans[track].checked) which.push_back(track);
      }
      if (which.empty()) break;
      std::vector<std::optional<MeteredTrack>> figures;
      if (auto unmeasured = check_output(tries.back(), which, figures)) {
        if (group_.ended()) {
          remove_tries();
          return Outcome{Result::Interrupted};
        }
        warn(index, "the output could not be measured, so it is not checked: " + *unmeasured);
        break;
      }
      if (attempt == 0) learn_drifts(index, plans, which, figures);
      const std::vector<std::uint32_t> rates = output_rates(index, tries.back(), plans);
      // The tracks that the next try writes again.
      std::vector<bool> retried(plans.size(), false);
      for (std::size_t at = 0; at < which.size(); ++at) {
        TrackPlan& plan = plans[which[at]];
        const MeteredTrack measured = figures[at].value_or(MeteredTrack{
            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 0,
            std::numeric_limits<double>::quiet_NaN()});
        bool better =
            !plan.output || lands_better(plan.targets, plan.decision, measured, *plan.output);
        // A try at a corrected rate is kept unless it landed off target where the other did not.
        if (plan.rate_pending) {
          better = better ||
                   judge_landing(plan.targets, plan.decision, measured) != Landing::OffTarget ||
                   plan.landing == Landing::OffTarget;
          plan.rate_pending = false;
        }
        // An encoder that landed more than a fifth above the input's rate, or below it, is
        // asked once more for what lands there.
        const std::uint32_t rate = rates[which[at]];
        if (plan.input_rate > 0 && rate > 0 && !plan.rate_corrected &&
            (rate * 100 < plan.input_rate * 97 || rate * 5 > plan.input_rate * 6)) {
          // At most half as much again, or a third less: more than an encoder takes fails it.
          const double factor =
              std::clamp(static_cast<double>(plan.input_rate) / rate, 2.0 / 3.0, 1.5);
          plan.encoding.bit_rate = std::max<std::uint32_t>(
              6, static_cast<std::uint32_t>(std::lround(plan.encoding.bit_rate * factor)));
          plan.rate_corrected = true;
          plan.rate_pending = true;
          retried[which[at]] = true;
        }
        // The best try before this one, which a better one may have landed across I from.
        const std::optional<MeteredTrack> former = plan.output;
        const double former_gain = plan.best.gain_db;
        if (better) {
          plan.output = measured;
          plan.landing = judge_landing(plan.targets, plan.decision, measured);
          plan.best = plan.decision;
          plan.best_file = tries.size() - 1;
        }
        if (plan.landing != Landing::OffTarget || attempt == max_corrections) {
          if (!retried[which[at]]) continue;
          // Written again at the corrected rate alone.
          plan.decision = plan.best;
          continue;
        }
        // From the best try; after one that came out worse, halfway back toward the best.
        std::optional<TrackDecision> next;
        if (better) {
          next = corrected(plan.targets, plan.decision, *plan.output);
          // Across I from the former best: between the two, where that is the shorter step.
          const auto across = next && former && plan.decision.mode == TrackMode::Linear
                                  ? gain_across(static_cast<double>(plan.targets.i), former_gain,
                                                former->i, plan.decision.gain_db, plan.output->i)
                                  : std::nullopt;
          const double step = next ? next->gain_db - plan.decision.gain_db : 0;
          if (across && (*across - plan.decision.gain_db) * step > 0 &&
              std::abs(*across - plan.decision.gain_db) < std::abs(step)) {
            next->gain_db = *across;
          }
        } else if (const auto gain = gain_between(plan.best.gain_db, plan.decision.gain_db);
                   gain && plan.decision.ceiling_db == plan.best.ceiling_db) {
          next = plan.best;
          next->gain_db = *gain;
        }
        if (!next) continue;
        plan.decision = *next;
        ++plan.retries;
        retried[which[at]] = true;
      }
      if (std::none_of(retried.begin(), retried.end(), [](bool retry) { return retry; })) break;
      // The next try encodes the tracks that are to be corrected and copies every other
      // normalized track from the try that holds its best.
      for (std::size_t track = 0; track < plans.size(); ++track) {
        const TrackPlan& plan = plans[track];
        sources[track] = TrackSource{};
        if (plan.action != TrackAction::Normalize) continue;
        if (retried[track]) {
          sources[track].encode = true;
        } else {
          sources[track].input = plan.best_file + 1;
        }
      }
      if (auto ended = pass(sources)) return *ended;
      if (rate_refused) break;
      // What was copied into it is the same there as in the try it came from.
      for (std::size_t track = 0; track < plans.size(); ++track) {
        if (plans[track].action == TrackAction::Normalize && !sources[track].encode) {
          plans[track].best_file = tries.size() - 1;
        }
      }
    }
    // The best of every track in one file: the last try, unless a track's best is in an
    // earlier one; then one more pass copies each from where it is.
    const bool last_holds_all = std::all_of(plans.begin(), plans.end(), [&](const TrackPlan& plan) {
      return plan.action != TrackAction::Normalize || plan.best_file + 1 == tries.size();
    });
    if (!last_holds_all) {
      for (std::size_t track = 0; track < plans.size(); ++track) {
        sources[track] = TrackSource{};
        if (plans[track].action == TrackAction::Normalize) {
          sources[track].input = plans[track].best_file + 1;
        }
      }
      if (auto ended = pass(sources)) return *ended;
    }
    const fs::path finished = tries.back();
    tries.pop_back();
    remove_tries();
    tries.assign(1, finished);
    if (auto changed = input_changed(file, before)) {
      remove_tries();
      return failed(index, std::move(*changed));
    }
    // ffmpeg writes no iTunes freeform tags into an MP4 file: they are carried over after it.
    if (kind.muxer == "ipod" || kind.muxer == "mp4" || kind.muxer == "mov") {
      if (auto problem = carry_freeform_tags(file_path(file.source), finished)) {
        warn(index, "its iTunes freeform tags cannot be carried over (" + *problem + ")");
      }
    }
    set_hidden(finished, false);
    fs::rename(finished, target, error);
    if (error) {
      // The reason is the rename's: the removal that follows has an error of its own.
      const std::string reason = plain_text(error);
      remove_tries();
      return failed(index, Failure{"cannot rename the finished file to " + shown_name(file.target) +
                                   ": " + reason});
    }
    entries_[index].tracks = report_tracks(plans, request_.targets, true);
    std::vector<Landing> landings;
    std::vector<std::optional<MeteredTrack>> figures(plans.size());
    for (std::size_t track = 0; track < plans.size(); ++track) {
      const TrackPlan& plan = plans[track];
      if (plan.action != TrackAction::Normalize || !plan.output) continue;
      landings.push_back(plan.landing);
      figures[track] = plan.output;
    }
    const std::string verdict = judge_by_standard(index, figures);
    const std::string said = shown_name(file.target) + output_figures(plans, index, verdict) + "\n";
    const std::optional<bool> compliant = entries_[index].compliant;
    if (file_verdict(landings) == FileVerdict::OffTarget) {
      console_.report(warning_lines(index), "off-target: " + name + " -> " + said);
      return Outcome{Result::OffTarget, false, compliant};
    }
    console_.report(warning_lines(index), "done: " + name + " -> " + said);
    return Outcome{Result::Done, false, compliant};
  }

  // " (I -16.0 LUFS, TP -1.3 dBTP)" of each normalized track whose figures are known, "track K:
  // " before each of several; with how far below I a track held by its peak is, and for one off
  // target the targets it missed.
  std::string output_figures(const std::vector<TrackPlan>& plans, std::size_t index,
                             std::string_view verdict = {}) const {
    std::string text;
    for (std::size_t track = 0; track < plans.size(); ++track) {
      const TrackPlan& plan = plans[track];
      if (plan.action != TrackAction::Normalize || !plan.output) continue;
      text += text.empty() ? " (" : "; ";
      if (plans.size() > 1) text += "track " + std::to_string(track) + ": ";
      text += "I " + one_decimal(plan.output->i) + " LUFS, TP " +
              one_decimal(plan.output->shown_tp) + " dBTP";
      if (plan.landing == Landing::HeldByPeak) {
        text += ", " + (plan.decision.of_album
                            ? one_decimal(static_cast<double>(plan.targets.i) - plan.output->i) +
                                  " LU below the album's level, held by its true peak"
                            : below_note(plan.output->i));
      }
      if (plan.landing == Landing::OffTarget) {
        text += ", off I " + target_text(plan.targets.i) + " and TP " +
                target_text(request_.targets.tp) + " after " + std::to_string(plan.retries) +
                (plan.retries == 1 ? " correction" : " corrections");
      }
    }
    if (!text.empty()) text += album_note(index) + std::string(verdict);
    return text.empty() ? text : text + ")";
  }

  // The second pass: every stream that the container takes, copied from the input, and each
  // audio track either encoded from the input with its own gain and encoding or copied from an
  // earlier try (the stream specifier a:K counts the audio streams alone, in the order mapped).
  std::vector<std::string> second_pass_arguments(std::size_t index, const ContainerKind& kind,
                                                 const std::vector<TrackPlan>& plans,
                                                 const std::vector<fs::path>& tries,
                                                 const std::vector<TrackSource>& sources,
                                                 const std::string& into, int seconds = 0) const {
    const MediaFile& file = files_[index];
    std::vector<std::string> arguments{
        "-nostdin", "-hide_banner", "-loglevel", "error",
        "-stats",   "-y",           "-i",        system_text(file.source)};
    const auto add = [&arguments](std::initializer_list<std::string> words) {
      arguments.insert(arguments.end(), words);
    };
    // Only the tries that a track is copied from are read.
    std::vector<std::size_t> input_of(tries.size() + 1, 0);
    std::size_t inputs = 1;
    for (const TrackSource& source : sources) {
      if (source.input == 0 || input_of[source.input] != 0) continue;
      input_of[source.input] = inputs++;
      add({"-i", text_of(tries[source.input - 1])});
    }
    // An Ogg output's cover art, from the metadata file written for it.
    const fs::path cover =
        holds_cover_as_tag(kind) ? cover_path(file_path(file.target)) : fs::path();
    std::size_t cover_input = 0;
    if (!cover.empty() && fs::exists(cover)) {
      cover_input = inputs++;
      add({"-f", "ffmetadata", "-i", text_of(cover)});
    }
    if (kind.takes_video) add({"-map", "0:v?"});
    for (std::size_t track = 0; track < plans.size(); ++track) {
      add({"-map", std::to_string(input_of[sources[track].input]) + ":a:" + std::to_string(track)});
    }
    if (kind.takes_other) add({"-map", "0:s?", "-map", "0:t?"});
    add({"-c", "copy"});
    // The input's tags first; the cover's tag is added where the input has none of its name.
    if (cover_input != 0) add({"-map_metadata", "0", "-map_metadata", std::to_string(cover_input)});
    // Every stream keeps its input's dispositions: ffmpeg 5 and later make the first subtitle
    // (or other stream of a kind) default where none is, unless one disposition is given.
    if (!plans.empty()) {
      const std::string& first = plans.front().stream->disposition;
      add({"-disposition:a:0", first.empty() ? std::string("0") : first});
    }
    for (std::size_t track = 0; track < plans.size(); ++track) {
      const TrackPlan& plan = plans[track];
      if (!sources[track].encode) continue;
      const std::string at = ":a:" + std::to_string(track);
      for (std::string& word : plan.encoding.arguments(at)) arguments.push_back(std::move(word));
      if (plan.decision.mode == TrackMode::Linear) {
        add({"-filter" + at, volume_filter(plan.decision.gain_db)});
      } else {
        Targets targets = request_.targets;
        if (plan.decision.range_lu != 0) targets.lra = static_cast<float>(plan.decision.range_lu);
        if (plan.decision.ceiling_db != 0)
          targets.tp = static_cast<float>(plan.decision.ceiling_db);
        std::string filter = compose_loudnorm_filter(targets, *plan.measured->loudness);
        if (request_.dual_mono) filter += ":dual_mono=true";
        // The gain after loudnorm, which a check corrects: it moves the level and the peak
        // that the encoder made of loudnorm's output alike, where loudnorm's own targets are
        // answered unevenly by its limiter and undone in part by the resampling back.
        if (plan.decision.gain_db != 0) {
          filter += ',';
          filter += volume_filter(plan.decision.gain_db);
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
    if (const auto& mp3 = inputs_[index].mp3) {
      // The tags as the input had them: ID3v2.2, which ffmpeg does not write, as 2.3.
      if (mp3->id3v2_version != 0) {
        add({"-id3v2_version", std::to_string(std::max(mp3->id3v2_version, 3))});
      }
      if (mp3->id3v1) add({"-write_id3v1", "1"});
    }
    if (kind.takes_any_tag) {
      // AIFF takes tags in an ID3 chunk, which ffmpeg writes when asked.
      if (kind.extension.starts_with("aif")) add({"-write_id3v2", "1"});
      add({"-metadata", std::string(settings_tag) + "=" + settings_});
    }
    if (seconds > 0) add({"-t", std::to_string(seconds)});
    arguments.push_back(into);
    return arguments;
  }

  // The encoders of this ffmpeg, asked for once, by the first file that needs them.
  // A file that needs them and cannot have them is warned that ffmpeg chooses its encoder.
  // Whether this ffmpeg lacks a filter that the run needs, asked once.
  bool filters_missing() {
    std::call_once(filters_once_, [this] {
      missing_filter_ = missing_filter(request_.dynamic).value_or(std::string());
    });
    return !missing_filter_.empty();
  }

  std::span<const std::string> encoders(std::size_t index) {
    std::call_once(encoders_once_, [this] {
      const FfmpegListing listing = ffmpeg_listing({"-encoders"});
      if (listing.read) encoders_ = read_encoder_names(listing.text);
      if (encoders_.empty()) encoders_failure_ = listing.failure;
    });
    if (!encoders_failure_.empty()) {
      warn(index, "this ffmpeg's encoders could not be listed (" + encoders_failure_ +
                      "), so ffmpeg chooses the encoder");
    }
    return encoders_;
  }

  FolderRequest request_;
  std::vector<std::string> muxers_;  // of this ffmpeg; empty when not known
  std::string settings_;             // what each output records of the settings that made it
  std::vector<MediaFile> files_;
  Console& console_;
  ChildGroup group_;
  std::atomic<std::size_t> next_{0};
  std::vector<Outcome> outcomes_;
  std::vector<ReportEntry> entries_;
  std::vector<std::vector<Warning>> warnings_;
  // What each file's measurement found that its writing needs besides its tracks.
  struct InputFacts {
    std::optional<Mp3Layout> mp3;  // of an MP3 output, what it is made like besides the audio
    std::optional<double> duration;
    std::vector<std::uint32_t> rates;  // kb/s of each track, where read
    std::vector<AttachedPicture> pictures;
  };
  std::vector<InputFacts> inputs_;
  std::optional<DeliveryStandard> standard_;
  // --album: the albums, each file's, the measurements that wait for their album, the files
  // whose album is known and that wait to be written, and the files not yet settled.

  std::vector<AlbumState> albums_;
  std::vector<std::size_t> album_index_;
  std::vector<std::optional<Measured>> measured_;
  // Whether the file is trying its openings, and waits with its write until it is done.
  std::vector<char> trying_openings_;
  std::mutex album_mutex_;
  std::condition_variable album_wake_;
  std::deque<std::size_t> ready_;
  std::vector<std::size_t> measure_order_;  // the files by the order they are measured in
  std::size_t next_measure_ = 0;
  std::size_t unfinished_ = 0;
  std::once_flag filters_once_;
  std::string missing_filter_;
  std::once_flag encoders_once_;
  std::vector<std::string> encoders_;
  std::string encoders_failure_;
};

// Why the output cannot be where it is: the input itself. None when it can.
std::optional<std::string> output_is_input(const FolderRequest& request, bool input_is_folder) {
  std::error_code error;
  if (resolved_path(path_of(request.input)) != resolved_path(path_of(request.output)) &&
      !fs::equivalent(path_of(request.input), path_of(request.output), error)) {
    return std::nullopt;
  }
  return input_is_folder
             ? std::string(
                   "the output folder is the input folder: the outputs would replace the inputs")
             : std::string("the output is the input: the output would replace it");
}

// Makes the output folder and tries a write into it, so that a folder that cannot be written
// stops the run before anything is measured. A message on failure.
std::optional<std::string> prepare_output_folder(const std::string& output) {
  std::error_code error;
  const fs::path output_path = file_path(output);
  const std::string cannot = "cannot make the output folder " + shown_name(output) + ": ";
  if (fs::exists(output_path, error) && !fs::is_directory(output_path, error)) {
    return cannot + "a file is in the way";
  }
  fs::create_directories(output_path, error);
  if (error) return cannot + plain_text(error);
  // Another run's trial holds the same name: the folder can be written.
  auto trial = FileLock::take(output_path / path_of(".gainscout-folder.lock"));
  if (!trial && !trial.error().held) {
    return "cannot write into the output folder " + shown_name(output) + ": " +
           trial.error().error.plain();
  }
  return std::nullopt;
}

// Whether an output given for one input file names a folder to write it into: one that exists,
// or a name that ends with a separator.
bool names_a_folder(const std::string& output) {
  std::error_code error;
  return output.ends_with('/') || output.ends_with('\\') ||
         fs::is_directory(path_of(output), error);
}

// The note for a name given on Windows that holds a double quote: CMD read "in\" as in" and
// ran the words on. None elsewhere.
std::string quote_note(const FolderRequest& request) {
  if (names_take_quotes()) return {};
  if (request.input.find('"') == std::string::npos &&
      request.output.find('"') == std::string::npos) {
    return {};
  }
  return "note: no Windows name holds a double quote: CMD reads a backslash before a closing "
         "quote (\"in\\\") as a quote in the name, and the words after it run on; write a "
         "folder without the backslash at its end (\"in\" \"out\")\n";
}

// With --album, an album is done whole or not at all: where any file of a folder is to be
// written, those of its files that were done before are written again, since their gain is
// the album's and the album has changed.
void redo_whole_albums(MediaScan& scan) {
  const auto folder_of = [](const MediaFile& file) {
    return text_of(path_of(file.source).parent_path());
  };
  std::vector<std::string> changed;
  for (const MediaFile& file : scan.files) {
    if (!file.written_before) changed.push_back(folder_of(file));
  }
  const auto in_changed = [&](const MediaFile& file) {
    return std::find(changed.begin(), changed.end(), folder_of(file)) != changed.end();
  };
  for (MediaFile& file : scan.files) {
    if (in_changed(file)) {
      file.written_before = false;
      file.redo = true;
    }
  }
  for (auto at = scan.skipped_files.begin(); at != scan.skipped_files.end();) {
    if (!in_changed(*at)) {
      ++at;
      continue;
    }
    MediaFile file = std::move(*at);
    at = scan.skipped_files.erase(at);
    --scan.skipped;
    std::error_code error;
    file.size = fs::file_size(file_path(file.source), error);
    file.redo = true;
    scan.files.push_back(std::move(file));
  }
  std::sort(scan.files.begin(), scan.files.end(),
            [](const MediaFile& a, const MediaFile& b) { return a.source < b.source; });
}

int run_folder_line(std::span<const ArgumentWord> words) {
  FolderCommandLine line = read_folder_command_line(words);
  if (std::holds_alternative<FolderHelp>(line) || std::holds_alternative<FolderVersion>(line)) {
    const std::string text =
        std::holds_alternative<FolderHelp>(line) ? render_folder_help() : render_folder_version();
    auto error = standard_output().write(text);
    if (!error) error = standard_output().flush();
    if (error && error->category() != ErrorCategory::BrokenPipe) {
      write_standard_error(std::string(program) +
                           ": error: cannot write standard output: " + error->plain() + "\n");
      return 1;
    }
    return 0;
  }
  if (const auto* rejected = std::get_if<FolderCommandLineError>(&line)) {
    return cannot_start(rejected->message, rejected->notes, true);
  }
  FolderRequest request = std::move(std::get<FolderRequest>(line));
  // Every path shown and reported with the system's own separator: "Z:/music" is "Z:\music"
  // on Windows.
  request.input = as_given_path(text_of(path_of(request.input).make_preferred()));

  std::error_code error;
  const fs::file_status input_status = fs::status(file_path(request.input), error);
  const bool input_is_folder = fs::is_directory(input_status);
  if (input_status.type() == fs::file_type::not_found) {
    return cannot_start("the input " + shown_name(request.input) + " does not exist",
                        quote_note(request));
  }
  if (error) {
    return cannot_start("the input " + shown_name(request.input) +
                        " cannot be read: " + plain_text(error));
  }
  if (!input_is_folder && !fs::is_regular_file(input_status)) {
    return cannot_start(
        "the input " + shown_name(request.input) + " is neither a folder nor a file",
        quote_note(request));
  }
  // One file into a folder: under its own name there.
  if (!request.check_only && !input_is_folder && names_a_folder(request.output)) {
    request.output = text_of(path_of(as_given_path(std::move(request.output))) /
                             path_of(request.input).filename());
  }
  if (!request.check_only) {
    request.output = as_given_path(text_of(path_of(request.output).make_preferred()));
  }
  if (!program_found("ffmpeg")) {
    return cannot_start("ffmpeg is not to be found", missing_ffmpeg_note(program));
  }
  const auto no_filter = [&request](const std::string& missing) {
    return cannot_start("this ffmpeg has no " + missing + " filter",
                        "note: gainscout-folder measures every track with ffmpeg's ebur128 "
                        "and writes it with volume" +
                            std::string(request.dynamic ? " and loudnorm" : "") +
                            "; a build without them (some small ones leave filters out) cannot "
                            "be used: install a full build of ffmpeg\n");
  };
  // A check, which is to take no longer than the meter alone, asks only when a file fails.
  if (!request.check_only) {
    if (auto missing = missing_filter(request.dynamic)) return no_filter(*missing);
  }
  if (!request.check_only) {
    if (auto problem = output_is_input(request, input_is_folder)) return cannot_start(*problem);
  }
  auto scan = scan_media(request.input, request.output, request.force);
  if (!scan) return cannot_start(scan.error());
  if (request.album) redo_whole_albums(scan.value());
  // The report, opened before anything is done, so that a name that cannot be written stops
  // the run at once.
  OwnedFile report_file;
  std::function<std::optional<SystemError>(std::string_view)> report;
  const bool report_on_output = request.report && *request.report == "-";
  if (report_on_output) {
    report = [](std::string_view text) { return standard_output().write(text); };
  } else if (request.report) {
    const fs::path path = file_path(*request.report);
    // Nothing under INPUT is written, the report no more than an output.
    if (auto reached =
            input_reached(path, path_of(request.input),
                          request.check_only ? path_of(request.input) : path_of(request.output))) {
      return cannot_start("the report " + shown_name(*request.report) + " would be written at " +
                          shown_name(text_of(*reached)) +
                          ", inside the input folder: give it a place outside");
    }
    // Its folder is made as the output folders are.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
    auto opened = open_for_writing(path);
    if (!opened) {
      return cannot_start("cannot write the report " + shown_name(*request.report) + ": " +
                          opened.error().plain());
    }
    report_file = std::move(opened.value());
    report = [file = report_file.get()](std::string_view text) { return write_whole(file, text); };
  }

  // A dry run writes nothing, not even the folder; a check has none.
  if (!request.dry_run && !request.check_only) {
    std::string folder = request.output;
    if (!input_is_folder) {
      folder = text_of(path_of(request.output).parent_path());
      if (folder.empty()) folder = ".";
    }
    if (auto problem = prepare_output_folder(folder)) return cannot_start(*problem);
    // What runs that were ended left in the output folder, also for inputs that are gone.
    if (input_is_folder) {
      for (const ScanFailure& left : remove_leftovers(file_path(request.output))) {
        write_standard_error(std::string(program) + ": warning: " + shown_name(left.source) +
                             ", left by a run that was ended, " + left.reason + "\n");
      }
    }
  }

  std::vector<std::uintmax_t> sizes;
  std::vector<std::string> kinds;
  for (const MediaFile& file : scan.value().files) {
    sizes.push_back(file.size);
    kinds.emplace_back(container_kind(file.extension)->extension);
  }
  Console console(FolderProgress(std::move(sizes), request.dry_run, std::move(kinds)), report,
                  report_on_output ? std::string("on standard output")
                  : request.report ? shown_name(*request.report)
                                   : std::string(),
                  report_on_output);
  // What the scan found unreadable, or no file at all: a line and a report entry each.
  const auto say = [&console](const ScanFailure& found, const std::string& result) {
    const std::string said = result + ": " + shown_name(found.source) + ": " + found.reason + "\n";
    if (result == "failed") {
      write_standard_error(said);
    } else {
      console.people(said);
    }
    ReportEntry entry;
    entry.input = found.source;
    entry.result = result;
    entry.reason = found.reason;
    console.record(render_report_line(entry));
  };
  for (const ScanFailure& failure : scan.value().failures) say(failure, "failed");
  for (const ScanFailure& entry : scan.value().unreadable_entries) say(entry, "ignored");
  for (const MediaFile& file : scan.value().skipped_files) {
    ReportEntry entry;
    entry.input = file.source;
    entry.output = file.target;
    entry.result = "skipped";
    entry.reason = "the output is newer than the input";
    console.record(render_report_line(entry));
  }
  // More ffmpegs than twice the processors only share them.
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs =
      request.jobs > 0 ? std::min<std::size_t>(request.jobs, 2 * processors) : processors;
  const bool dry_run = request.dry_run;
  const bool check_only = request.check_only;
  const bool copies = request.skip_within.has_value();
  const std::string standard_name =
      request.preset != nullptr ? std::string(request.preset->name) : std::string("the targets");
  const bool judged = request.preset != nullptr || check_only;
  // The muxers, asked for once: an output that this ffmpeg cannot write fails at once.
  // A check writes nothing and needs none.
  std::vector<std::string> muxers;
  if (!check_only) {
    const FfmpegListing muxer_listing = ffmpeg_listing({"-muxers"});
    if (muxer_listing.read && muxer_listing.succeeded) {
      muxers = read_muxer_names(muxer_listing.text);
    }
  }
  FolderRun run(std::move(request), std::move(scan.value().files), std::move(muxers), console);
  std::atomic<int> interrupted{0};
  std::optional<std::string> no_jobs;
  {
    tie_children_to_this_process();
    const InterruptWatch watch([&](int status) {
      interrupted.store(status);
      run.group().end_all();
    });
    no_jobs = run.run(jobs);
  }
  console.end();
  if (no_jobs) {
    write_standard_error(std::string(program) + ": error: " + *no_jobs + "\n");
    return 1;
  }
  if (auto missing = run.missing_filter_found()) return no_filter(*missing);
  if (interrupted.load() != 0) {
    (void)standard_output().flush();
    write_standard_error(std::string(program) + ": interrupted\n");
    return interrupted.load();
  }
  const std::size_t failed = run.count(Result::Failed) + scan.value().failures.size();
  const std::size_t off_target = run.count(Result::OffTarget);
  const std::size_t not_compliant = run.not_compliant();
  const std::string tail =
      std::to_string(failed) + " failed; " + std::to_string(run.warned()) + " warned, " +
      std::to_string(scan.value().ignored + run.count(Result::Ignored)) + " ignored";
  std::string summary = std::string(program) + ": ";
  if (check_only) {
    summary += "check by " + standard_name + ": " +
               std::to_string(run.count(Result::Done) - not_compliant) + " compliant, " +
               std::to_string(not_compliant) + " not compliant, " + tail + "\n";
  } else {
    const std::string copied =
        copies ? std::to_string(run.count(Result::Copied)) + (dry_run ? " to copy, " : " copied, ")
               : std::string();
    if (dry_run) {
      summary += "dry run: " + std::to_string(run.count(Result::Done)) + " to do, " + copied;
    } else {
      summary += std::to_string(run.count(Result::Done)) + " done, " + copied +
                 std::to_string(off_target) + " off-target, ";
    }
    summary +=
        std::to_string(scan.value().skipped + run.count(Result::Skipped)) + " skipped, " + tail;
    if (judged && !dry_run) {
      summary += "; " + std::to_string(not_compliant) + " not compliant with " + standard_name;
    }
    summary += "\n";
  }
  console.people(summary);
  console.finish();
  // Failures first: a file that was not written, or a record of the run that was lost, says
  // more than one that landed off target or, checked, was not compliant.
  if (failed > 0 || console.lost()) return 1;
  if (check_only) return not_compliant > 0 ? 3 : 0;
  return off_target > 0 ? 3 : 0;
}

}  // namespace

int run_folder(std::span<const ArgumentWord> words) {
  try {
    return run_folder_line(words);
  } catch (const std::exception& error) {
    // A fault of this program that nothing on the way turned into a file's failure (each file
    // has its own handler): said, and a failure of the run.
    write_standard_error(std::string(program) + ": error: " + error.what() + "\n");
    return 1;
  }
}

}  // namespace gainscout
