#include "folder/file_steps.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "folder/cover_tag.hpp"
#include "folder/file_lines.hpp"
#include "folder/mp4_tags.hpp"
#include "folder/second_pass_arguments.hpp"
#include "folder/track_tries.hpp"
#include "report/failure_note.hpp"
#include "system/file_access.hpp"
#include "system/file_lock.hpp"
#include "system/file_time.hpp"
#include "system/system_error.hpp"
#include "text/quoted_text.hpp"

namespace gainscout {
namespace fs = std::filesystem;
namespace {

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

// Removes a partial file; one that cannot be removed is named in a warning.
void remove_partial(const fs::path& partial, std::vector<Warning>& warnings) {
  std::error_code error;
  fs::remove(partial, error);
  if (error && error != std::errc::no_such_file_or_directory) {
    warnings.push_back(Warning{{},
                               "cannot remove the partial file " + shown_name(text_of(partial)) +
                                   ": " + plain_text(error)});
  }
}

// Makes the output's folder and takes its lock, so that no other run writes it or its tries
// meanwhile; why not when it cannot be had.
struct OutputLockFailure {
  bool held = false;  // another run holds it
  std::string reason;
};
Expected<FileLock, OutputLockFailure> lock_of(const fs::path& target) {
  if (target.has_parent_path()) {
    if (const auto failure = make_folders(target.parent_path())) {
      return OutputLockFailure{false, "cannot make the folder " +
                                          shown_name(text_of(target.parent_path())) + ": " +
                                          failure->plain()};
    }
  }
  auto lock = FileLock::take(lock_path(target));
  if (!lock) {
    return OutputLockFailure{lock.error().held, "cannot lock " +
                                                    shown_name(text_of(lock_path(target))) + ": " +
                                                    lock.error().error.plain()};
  }
  return std::move(lock.value());
}

// The failure line of an input that is not as it was when it was measured: what was written
// from it is neither what was measured nor what the input is now. None when it is unchanged.
std::optional<Failure> input_changed(const MediaFile& file,
                                     const std::optional<FileState>& before) {
  const std::optional<FileState> now = file_state(file_path(file.source));
  if (now && now == before) return std::nullopt;
  return Failure{"the input " + std::string(now ? "changed" : "went away") +
                 " while it was being normalized, so nothing is written; a new run takes it "
                 "as it is then"};
}

// A linear track whose output a check measures: with --album, its encoder's drift is learned
// from its opening and its first try, and foreseen in the first tries of the album's tracks.
bool learns_drift(const TrackPlan& plan) {
  return plan.action == TrackAction::Normalize && plan.checked &&
         plan.decision.mode == TrackMode::Linear && plan.input;
}

std::string codec_of(const TrackPlan& plan) { return std::string(plan.stream->codec_name()); }

// The tracks of an album share their kind of content and their encoder, and a lossy encoder
// moves the level of each by much the same (a 128 kb/s MP3 of an MP3 some 0.5 to 0.7 LU
// down, whatever the gain): a first try is aimed as a correction after the drift seen on the
// album's first tries would aim it, or else on its openings, which saves that correction.
// Whether each drifting track had a drift to go by.
bool foresee_drifts(std::vector<TrackPlan>& plans, EncoderDrifts& drifts) {
  bool all = true;
  for (TrackPlan& plan : plans) {
    if (!learns_drift(plan) || !plan.decision.of_album || plan.foreseen) continue;
    const std::optional<Drift> seen = drifts.seen(codec_of(plan), plan.encoding.arguments());
    if (!seen) {
      all = false;
      continue;
    }
    plan.decision = foreseen(plan.targets, *plan.input, plan.decision, seen->level, seen->peak);
    plan.best = plan.decision;
    plan.foreseen = true;
  }
  return all;
}

// What the first try's check found of each track that drifts, for the album's later tracks.
void learn_drifts(const std::vector<TrackPlan>& plans, const std::vector<std::size_t>& which,
                  const std::vector<std::optional<MeteredTrack>>& figures, EncoderDrifts& drifts) {
  for (std::size_t at = 0; at < which.size(); ++at) {
    const TrackPlan& plan = plans[which[at]];
    const std::optional<MeteredTrack>& output = figures[at];
    if (!learns_drift(plan) || !plan.decision.of_album || !output || !std::isfinite(output->i) ||
        !std::isfinite(output->tp)) {
      continue;
    }
    const MeteredTrack predicted = predicted_output(*plan.input, plan.decision);
    drifts.add_try(codec_of(plan), plan.encoding.arguments(),
                   Drift{output->i - predicted.i, output->tp - predicted.tp});
  }
}

}  // namespace

std::optional<Verdict> judge_tracks(const std::optional<DeliveryStandard>& standard,
                                    std::vector<TrackResult>& tracks,
                                    const std::vector<std::optional<MeteredTrack>>& figures) {
  if (!standard) return std::nullopt;
  Verdict verdict;
  bool judged = false;
  for (std::size_t track = 0; track < figures.size() && track < tracks.size(); ++track) {
    if (!figures[track]) continue;
    judged = true;
    const std::vector<std::string> missed = standard_misses(*standard, *figures[track]);
    tracks[track].compliant = missed.empty();
    tracks[track].judged = figures[track];
    verdict.compliant = verdict.compliant && missed.empty();
    for (const std::string& miss : missed) {
      verdict.misses.push_back(figures.size() > 1 ? "track " + std::to_string(track) + " " + miss
                                                  : miss);
    }
  }
  // A file none of whose figures are known (--no-check) gets no verdict.
  if (!judged) return std::nullopt;
  return verdict;
}

std::vector<TrackResult> track_results(const std::vector<TrackPlan>& plans, bool written) {
  std::vector<TrackResult> tracks;
  for (const TrackPlan& plan : plans) {
    TrackResult track;
    track.stream = *plan.stream;
    track.input = plan.input;
    if (plan.action == TrackAction::Normalize) {
      track.role = TrackRole::Normalized;
      track.decision = plan.best;
      track.decision.mode = plan.decision.mode;
      track.targets = plan.targets;
      track.encoding = plan.encoding;
      if (written && plan.output) {
        track.output = plan.output;
        track.measured = plan.checked;
        track.landing = plan.landing;
      }
      track.retries = plan.retries;
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

FileSteps::FileSteps(const FolderSettings& settings, MediaTools& tools, ChildGroup& group,
                     std::vector<std::string> muxers, OutputLog* log, Console* console)
    : settings_(settings),
      tools_(tools),
      group_(group),
      muxers_(std::move(muxers)),
      log_(log),
      console_(console) {}

// A failure of the file, unless the run is being interrupted: then the failure is the
// interrupt's doing and not the file's.
FileResult FileSteps::fail(FileResult result, Failure failure) const {
  if (stopped()) return FileResult{Result::Interrupted};
  result.result = Result::Failed;
  result.reason = std::move(failure.reason);
  result.details = std::move(failure.details);
  return result;
}

FileResult FileSteps::fault(std::string what) const { return fail({}, Failure{std::move(what)}); }

namespace {

FileResult skip(FileResult result, std::string reason, bool quietly = false) {
  result.result = Result::Skipped;
  result.reason = std::move(reason);
  result.quiet = quietly;
  return result;
}

// Whether a file holds something, and its first bytes begin no media format: a text under a
// media name, say. An empty file, or one that cannot be read, is no stray file.
bool is_stray(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string head(200, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return !head.empty() && !has_media_signature(head);
}

FileResult ignore(FileResult result, std::string reason) {
  result.result = Result::Ignored;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

// Takes the output's lock, so that no other run writes it or its tries meanwhile, and removes
// the tries that a run which was ended left behind. The file's result when it cannot be taken:
// a failure, or a skip of a file that another run has.
Expected<FileLock, FileResult> FileSteps::claim_output(const MediaFile& file, bool redo,
                                                       FileResult& result) const {
  const fs::path target = file_path(file.target);
  auto lock = lock_of(target);
  if (!lock) {
    if (lock.error().held) {
      return skip(result, "another run is writing " + shown_name(file.target));
    }
    return fail(result, Failure{lock.error().reason});
  }
  if (!redo && output_is_newer(target, file_path(file.source))) {
    return skip(result, "another run has written " + shown_name(file.target));
  }
  for (std::size_t attempt = 0; attempt < max_tries; ++attempt) {
    remove_partial(try_path(partial_path(target), attempt), result.warnings);
  }
  remove_partial(cover_path(target), result.warnings);
  return std::move(lock.value());
}

// What the output there before the run says: done when the log or, without a log, its tag
// records this run's settings for this input; written again, saying so, when it records other
// settings; not replaced when it carries no tag of ours.
std::optional<FileResult> FileSteps::done_before(const MediaFile& file, MeasuredFile& measured) {
  if (file.recorded) {
    measured.said = redo_line(file, *file.recorded, settings_);
    return std::nullopt;
  }
  if (file.before == OutputBefore::NotOurs || file.before == OutputBefore::ChangedSince) {
    return fail({}, Failure{not_replaced(file, file.before)});
  }
  if (file.before != OutputBefore::ByTag) return std::nullopt;
  const std::optional<std::string> recorded = tools_.recorded_settings(system_text(file.target));
  if (!recorded) return fail({}, Failure{not_replaced(file, OutputBefore::NotOurs)});
  measured.redo = true;
  if (*recorded != settings_.record) {
    measured.said = redo_line(file, *recorded, settings_);
    return std::nullopt;
  }
  if (file.redo || !output_is_newer(file_path(file.target), file_path(file.source))) {
    return std::nullopt;
  }
  // Written by a run that kept no log: the log knows it from now on.
  FileResult done = skip({}, "its output is up to date", true);
  add_to_log(file, file_state(file_path(file.source)), *recorded, done.warnings);
  return done;
}

// Adds an output just written (or found done) to the log of outputs, as it is now and as its
// input was when it was measured. A log that cannot be written is said: a later run would
// take the output for another's.
void FileSteps::add_to_log(const MediaFile& file, const std::optional<FileState>& input,
                           const std::string& settings, std::vector<Warning>& warnings) const {
  if (log_ == nullptr) return;
  const std::optional<FileState> output = file_state(file_path(file.target));
  std::optional<SystemError> error;
  if (output && input) error = log_->add(file.output_name, LoggedOutput{*output, *input, settings});
  if (!output || !input || error) {
    warnings.push_back(
        Warning{{},
                "it is not in the log of outputs " + shown_name(text_of(log_->path())) +
                    (error ? " (" + error->plain() + ")" : std::string()) +
                    ", so a later run takes its output for another's and does not replace it "
                    "without --force"});
  }
}

// The failure line of a file whose output would be written inside the input folder (a link
// under OUTPUT into INPUT, or an OUTPUT that holds INPUT): nothing under INPUT is written.
std::optional<Failure> FileSteps::writes_into_input(const MediaFile& file) const {
  const fs::path target = file_path(file.target);
  const std::optional<fs::path> reached =
      input_reached(target, path_of(settings_.input), path_of(settings_.output));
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

// The kind of the file's output, by its own extension (one file may be written into
// another container), or why it cannot be written by this ffmpeg or on this system: found
// before anything is measured.
Expected<const ContainerKind*, Failure> FileSteps::output_kind(const MediaFile& file) const {
  const fs::path target = file_path(file.target);
  const std::string extension = text_of(target.extension());
  const ContainerKind* kind = container_kind(
      extension.empty() ? std::string_view() : std::string_view(extension).substr(1));
  if (kind == nullptr) {
    return Failure("its output " + shown_name(file.target) +
                   " has no media extension that gainscout-folder writes (--help lists them)");
  }
  if (!muxers_.empty() && std::find(muxers_.begin(), muxers_.end(), kind->muxer) == muxers_.end()) {
    return Failure("this ffmpeg cannot write " + std::string(kind->extension) +
                   " files: it has no " + std::string(kind->muxer) + " muxer");
  }
  if (auto refused = refused_name(text_of(target.filename()))) {
    return Failure("its output " + shown_name(file.target) + " cannot be made: " + *refused);
  }
  return kind;
}

Expected<MeasuredFile, FileResult> FileSteps::measure(const MediaFile& file, std::size_t index) {
  MeasuredFile measured;
  auto result = measure(file, index, measured);
  if (!result) return Expected<MeasuredFile, FileResult>(std::move(measured));
  // What was said before it ended is said all the same.
  FileResult ended = std::move(*result);
  ended.said = std::move(measured.said);
  return ended;
}

std::optional<FileResult> FileSteps::measure(const MediaFile& file, std::size_t index,
                                             MeasuredFile& measured) {
  measured.redo = file.redo;
  if (!settings_.check_only) {
    if (auto failure = writes_into_input(file)) return fail({}, *failure);
    if (auto done = done_before(file, measured)) return done;
    const auto writable = output_kind(file);
    if (!writable) return fail({}, writable.error());
    measured.kind = writable.value();
  }
  measured.before = file_state(file_path(file.source));
  MediaTools::Progress progress;
  if (console_ != nullptr) {
    progress = [this, index](double time, std::optional<double> duration) {
      console_->measuring(index, time, duration);
    };
  }
  auto measurement =
      tools_.measure(system_text(file.source), settings_.targets, settings_.analysis, progress);
  if (stopped()) return FileResult{Result::Interrupted};
  if (!measurement) {
    const TracksFailure& failure = measurement.error();
    if (failure.no_audio) return ignore({}, no_audio_reason(failure.input));
    // A stray file under a media name is no media to fail on; one that begins as media does
    // is damaged, and an empty one cut short: they fail.
    if (failure.no_media && is_stray(file_path(file.source))) {
      return ignore({}, "it holds no media that ffmpeg can read (" + failure.error.message() + ")");
    }
    // Every file would fail alike: the run stops and says why.
    if (settings_.check_only && filters_missing()) return FileResult{Result::Interrupted};
    return fail({}, Failure{failure.error.message(), failure.error.details()});
  }
  measured.measurement = std::move(measurement.value());
  TracksMeasurement& tracks = measured.measurement;
  if (auto unchosen = none_chosen(settings_, tracks.input)) return ignore({}, *unchosen);
  if (tracks.decoding_errors > 0) {
    measured.warnings.push_back(
        Warning{{},
                "ffmpeg reported " + std::to_string(tracks.decoding_errors) + " decoding error" +
                    (tracks.decoding_errors == 1 ? "" : "s") +
                    "; the measurement covers what it could decode: " +
                    quoted_as_said(tracks.first_decoding_error)});
  }
  if (settings_.check_only) return std::nullopt;
  read_stream_rates(file, measured);
  measured.facts.duration = tracks.input.duration;
  if (measured.kind->extension == "mp3") {
    measured.facts.mp3 = read_mp3_layout(file_path(file.source));
  }
  return std::nullopt;
}

// The rate that each lossy audio stream really has, from the bytes of its packets, where
// it is needed: the container tells none (Matroska, WebM, Ogg; the file's rate holds the
// cover art and the other streams), or the encoder lands by the content and its output is
// to meet it (a Vorbis stream's own rate is the one it was asked for). A stream without a
// rate of its own is asked for the one it has.
void FileSteps::read_stream_rates(const MediaFile& file, MeasuredFile& measured) {
  InputRecord& input = measured.measurement.input;
  std::vector<std::uint32_t>& rates = measured.facts.rates;
  rates.assign(input.audio.size(), 0);
  const bool needed = std::any_of(input.audio.begin(), input.audio.end(), [&](const auto& s) {
    return !is_lossless_codec(s.codec_name()) &&
           (s.bit_rate == 0 || lands_by_content(s.codec_name()));
  });
  if (!needed || !input.duration || *input.duration <= 0) return;
  for (const auto& [stream, rate] : tools_.audio_rates(system_text(file.source), *input.duration)) {
    for (std::size_t track = 0; track < input.audio.size(); ++track) {
      InputStream& audio = input.audio[track];
      if (audio.index != stream) continue;
      rates[track] = rate;
      if (audio.bit_rate == 0) audio.bit_rate = rate;
    }
  }
}

TrackPlans FileSteps::plans_of(const MeasuredFile& measured,
                               const std::optional<AlbumGain>& album) {
  const bool listed = needs_encoders(settings_, measured.measurement, *measured.kind);
  return plan_tracks(settings_, measured.measurement, *measured.kind, album, measured.facts,
                     listed ? &encoders() : nullptr);
}

FileResult FileSteps::run(const MediaFile& file, std::size_t index) {
  auto measured = measure(file, index);
  if (!measured) return measured.error();
  return write(file, index, measured.value(), nullptr);
}

FileResult FileSteps::write(const MediaFile& file, std::size_t index, MeasuredFile& measured,
                            const FileAlbum* album) {
  if (settings_.check_only) return checked_only(measured);
  const ContainerKind& kind = *measured.kind;
  const std::optional<AlbumGain> no_album;
  TrackPlans planned = plans_of(measured, album != nullptr ? album->gain : no_album);
  std::vector<TrackPlan>& plans = planned.tracks;
  FileResult result;
  result.warnings = measured.warnings;
  result.warnings.insert(result.warnings.end(), planned.warnings.begin(), planned.warnings.end());
  result.tracks = track_results(plans, false);
  if (album != nullptr && album->gain) {
    result.album = AlbumResult{album->folder, album->tags, *album->gain, album->one_of_several};
  }
  for (const TrackPlan& plan : plans) {
    if (plan.action == TrackAction::Normalize && plan.encoding.encoder.empty()) {
      return fail(std::move(result),
                  Failure("this ffmpeg has no encoder for " + std::string(kind.usual_codec) +
                          ", which " + std::string(kind.extension) + " files take"));
    }
  }
  const bool within = already_within(settings_, plans);
  if (settings_.dry_run) {
    result.result = within ? Result::Copied : Result::Done;
    return result;
  }
  if (within) return copy_as_it_is(file, measured, std::move(result), plans);
  return write_tries(file, index, measured, std::move(result), plans, album);
}

// --check-only: the file's verdict by the standard, from the figures of the one decode.
FileResult FileSteps::checked_only(MeasuredFile& measured) {
  const TracksMeasurement& measurement = measured.measurement;
  FileResult result;
  result.result = Result::Done;
  result.warnings = measured.warnings;
  std::vector<std::optional<MeteredTrack>> figures;
  const bool several = measurement.input.audio.size() > 1;
  for (std::size_t track = 0; track < measurement.input.audio.size(); ++track) {
    const InputStream& stream = measurement.input.audio[track];
    TrackResult checked;
    checked.role = TrackRole::Checked;
    checked.stream = stream;
    std::optional<MeteredTrack> metered;
    if (track < measurement.tracks.size()) metered = metered_track(measurement.tracks[track].meter);
    checked.input = metered;
    if (!selected(settings_, track, stream.language)) {
      checked.role = TrackRole::Unchanged;
      metered.reset();
    } else if (!metered) {
      result.warnings.push_back(Warning{several ? track_label(track, stream) : std::string(),
                                        "the meter gave no figures for it"});
    }
    result.tracks.push_back(std::move(checked));
    figures.push_back(metered);
  }
  result.verdict = judge_tracks(settings_.standard, result.tracks, figures);
  return result;
}

// Copies the input to its output byte for byte, under the partial name until it is whole.
FileResult FileSteps::copy_as_it_is(const MediaFile& file, MeasuredFile& measured,
                                    FileResult result, std::vector<TrackPlan>& plans) {
  const fs::path target = file_path(file.target);
  auto lock = claim_output(file, measured.redo, result);
  if (!lock) return lock.error();
  const fs::path partial = try_path(partial_path(target), 0);
  const auto copied = copy_over(file_path(file.source), partial);
  std::string reason = copied ? copied->plain() : std::string();
  if (!copied) {
    if (auto changed = input_changed(file, measured.before)) {
      remove_partial(partial, result.warnings);
      return fail(std::move(result), std::move(*changed));
    }
    if (const auto renamed = rename_over(partial, target)) reason = renamed->plain();
  }
  if (!reason.empty()) {
    remove_partial(partial, result.warnings);
    return fail(std::move(result),
                Failure{"cannot copy it to " + shown_name(file.target) + ": " + reason});
  }
  add_to_log(file, measured.before, settings_.record, result.warnings);
  std::vector<std::optional<MeteredTrack>> figures(plans.size());
  for (std::size_t track = 0; track < plans.size(); ++track) {
    TrackPlan& plan = plans[track];
    if (plan.action != TrackAction::Normalize) continue;
    plan.output = plan.input;
    plan.best.gain_db = 0;
    plan.landing = judge_landing(plan.targets, plan.decision, *plan.output);
    figures[track] = plan.output;
  }
  result.tracks = track_results(plans, true);
  for (TrackResult& track : result.tracks) {
    if (track.role != TrackRole::Normalized) continue;
    track.role = TrackRole::CopiedWhole;
    track.measured = true;
  }
  result.verdict = judge_tracks(settings_.standard, result.tracks, figures);
  result.result = Result::Copied;
  return result;
}

// What a file's second pass needs besides its plans, and the tries written so far.
struct FileSteps::Write {
  const MediaFile& file;
  const MeasuredFile& measured;
  fs::path target;
  std::vector<fs::path> tries{};
  MediaTools::Progress progress{};
  bool rate_refused = false;

  void remove_tries(std::vector<Warning>& warnings) const {
    for (const fs::path& written : tries) remove_partial(written, warnings);
  }

  // The pass of `sources` into `into`, of the first `seconds` alone where they are given.
  SecondPass pass(const FolderSettings& settings, const std::vector<TrackPlan>& plans,
                  const std::vector<TrackSource>& sources, const fs::path& into,
                  int seconds = 0) const {
    SecondPass pass;
    pass.source = system_text(file.source);
    pass.name = file.source;
    pass.kind = measured.kind;
    for (const fs::path& written : tries) pass.tries.push_back(text_of(written));
    for (std::size_t track = 0; track < plans.size(); ++track) {
      const TrackPlan& plan = plans[track];
      const std::uint32_t rate =
          plan.encoding.sample_rate != 0 ? plan.encoding.sample_rate : plan.stream->sample_rate;
      pass.tracks.push_back(PassTrack{sources[track], plan.encoding, plan.decision,
                                      plan.measurement->loudness, rate, plan.stream->disposition});
    }
    // An Ogg output's cover art, from the metadata file written for it.
    const fs::path cover = cover_path(target);
    if (holds_cover_as_tag(*measured.kind) && fs::exists(cover)) pass.cover = text_of(cover);
    pass.mp3 = measured.facts.mp3;
    pass.targets = settings.targets;
    pass.dual_mono = settings.dual_mono;
    pass.record = settings.record;
    pass.seconds = seconds;
    pass.into = text_of(into);
    return pass;
  }
};

namespace {

// Writes the file's cover art, its front cover or else its first picture, as the metadata
// file that gives an Ogg output its METADATA_BLOCK_PICTURE tag. Its path, or none when the
// file has no picture, or one that cannot be carried over (a warning says so).
fs::path write_cover(MediaTools& tools, const MediaFile& file,
                     const std::vector<AttachedPicture>& pictures, const fs::path& target,
                     std::vector<Warning>& warnings) {
  if (pictures.empty()) return {};
  const auto front = std::find_if(pictures.begin(), pictures.end(), [](const auto& picture) {
    return picture.comment == "Cover (front)";
  });
  const AttachedPicture& picture = front != pictures.end() ? *front : pictures.front();
  constexpr std::size_t most = std::size_t{64} << 20;
  const std::optional<std::string> bytes =
      tools.picture(system_text(file.source), picture.index, most);
  std::string block;
  if (bytes) block = flac_picture_block(picture, *bytes);
  const fs::path path = cover_path(target);
  std::optional<SystemError> error;
  if (!block.empty()) {
    auto written = open_for_writing(path);
    error = written ? write_whole(written.value().get(), picture_metadata_file(block))
                    : std::optional<SystemError>(written.error());
    if (!error) {
      set_hidden(path, true);
      return path;
    }
    remove_partial(path, warnings);
  }
  warnings.push_back(
      Warning{{},
              "its cover art (" + picture.codec + ") cannot be carried into the output" +
                  (error ? ": " + error->plain() : std::string()) + ", so it is dropped"});
  return {};
}

// The rate in kb/s of each audio track of a try, for the tracks whose encoder lands by the
// content (0 for the others, and where it cannot be read): one reading of its packets.
std::vector<std::uint32_t> output_rates(MediaTools& tools, const fs::path& written,
                                        const std::vector<TrackPlan>& plans,
                                        const std::optional<double>& duration) {
  std::vector<std::uint32_t> rates(plans.size(), 0);
  if (!wants_rates(plans) || !duration || *duration <= 0) return rates;
  const auto written_rates = tools.audio_rates(text_of(written), *duration);
  for (std::size_t track = 0; track < plans.size() && track < written_rates.size(); ++track) {
    rates[track] = written_rates[track].second;
  }
  return rates;
}

}  // namespace

// One pass into a new try of the file; the file's result where it ends the write: an
// interrupt, or a failure (every try removed then). An encoder that refuses a corrected rate
// leaves the tracks with their tries so far, and says so.
std::optional<FileResult> FileSteps::pass(Write& write, std::vector<TrackPlan>& plans,
                                          const std::vector<TrackSource>& sources,
                                          FileResult& result) {
  std::vector<fs::path>& tries = write.tries;
  const fs::path into = try_path(partial_path(write.target), tries.size());
  auto failure = tools_.write(write.pass(settings_, plans, sources, into), write.progress);
  tries.push_back(into);
  if (stopped()) {
    write.remove_tries(result.warnings);
    return FileResult{Result::Interrupted};
  }
  if (failure && rate_pending(plans) && !input_changed(write.file, write.measured.before)) {
    remove_partial(tries.back(), result.warnings);
    tries.pop_back();
    for (Warning& warning : refuse_rates(plans)) result.warnings.push_back(std::move(warning));
    write.rate_refused = true;
    return std::nullopt;
  }
  if (failure) {
    write.remove_tries(result.warnings);
    // ffmpeg's own failure on an input that went away says less than this.
    if (auto changed = input_changed(write.file, write.measured.before)) {
      failure = std::move(changed);
    }
    return fail(result, std::move(*failure));
  }
  return std::nullopt;
}

// Writes the file: a first try of every normalized track, then, for each track that a check
// found off target, further tries of that track alone (the others copied from the try that
// holds their best), each judged, and the best of each track kept.
FileResult FileSteps::write_tries(const MediaFile& file, std::size_t index, MeasuredFile& measured,
                                  FileResult result, std::vector<TrackPlan>& plans,
                                  const FileAlbum* album) {
  Write write{file, measured, file_path(file.target)};
  auto lock = claim_output(file, measured.redo, result);
  if (!lock) return lock.error();
  RemovedAtEnd cover;
  if (holds_cover_as_tag(*measured.kind)) {
    cover.path = write_cover(tools_, file, measured.measurement.input.pictures, write.target,
                             result.warnings);
  }
  if (console_ != nullptr) {
    write.progress = [this, index](double time, std::optional<double>) {
      console_->writing(index, time);
    };
  }
  EncoderDrifts* drifts = album != nullptr ? album->drifts : nullptr;
  if (drifts != nullptr && !foresee_drifts(plans, *drifts)) {
    try_openings(file, measured, plans, *drifts, result.warnings);
    if (stopped()) return FileResult{Result::Interrupted};
    foresee_drifts(plans, *drifts);
  }
  std::vector<TrackSource> sources = first_try(plans);
  if (auto ended = pass(write, plans, sources, result)) return std::move(*ended);
  predict_unchecked(plans);
  for (int attempt = 0;; ++attempt) {
    const std::vector<std::size_t> which = checked_tracks(plans, sources);
    if (which.empty()) break;
    auto figures = tools_.check(text_of(write.tries.back()), which, settings_.dual_mono);
    if (!figures) {
      if (stopped()) {
        write.remove_tries(result.warnings);
        return FileResult{Result::Interrupted};
      }
      result.warnings.push_back(Warning{
          {}, "the output could not be measured, so it is not checked: " + figures.error()});
      break;
    }
    if (attempt == 0 && drifts != nullptr) learn_drifts(plans, which, figures.value(), *drifts);
    const std::vector<std::uint32_t> rates =
        output_rates(tools_, write.tries.back(), plans, measured.facts.duration);
    auto next = next_try(plans, which, figures.value(), rates, attempt, write.tries.size() - 1);
    if (!next) break;
    sources = std::move(*next);
    if (auto ended = pass(write, plans, sources, result)) return std::move(*ended);
    if (write.rate_refused) break;
    copied_into(plans, sources, write.tries.size() - 1);
  }
  for (Warning& warning : linear_fallbacks(plans)) result.warnings.push_back(std::move(warning));
  // The best of every track in one file: the last try, unless a track's best is in an
  // earlier one; then one more pass copies each from where it is.
  if (auto gathering = gathering_try(plans, write.tries.size())) {
    if (auto ended = pass(write, plans, *gathering, result)) return std::move(*ended);
  }
  return finish_write(write, plans, std::move(result));
}

// Puts the last try in the output's place, unless the input changed meanwhile, and judges
// what it holds.
FileResult FileSteps::finish_write(Write& write, const std::vector<TrackPlan>& plans,
                                   FileResult result) {
  std::vector<fs::path>& tries = write.tries;
  const fs::path finished = tries.back();
  tries.pop_back();
  write.remove_tries(result.warnings);
  tries.assign(1, finished);
  if (auto changed = input_changed(write.file, write.measured.before)) {
    write.remove_tries(result.warnings);
    return fail(std::move(result), std::move(*changed));
  }
  // ffmpeg writes some of an MP4 file's iTunes tags back, not all: the rest are carried after it.
  const std::string_view muxer = write.measured.kind->muxer;
  if (muxer == "ipod" || muxer == "mp4" || muxer == "mov") {
    if (auto problem = carry_missing_tags(file_path(write.file.source), finished)) {
      result.warnings.push_back(Warning{
          {},
          "its iTunes tags that ffmpeg does not write cannot be carried over (" + *problem + ")"});
    }
  }
  set_hidden(finished, false);
  if (const auto renamed = rename_over(finished, write.target)) {
    // The reason is the rename's: the removal that follows has an error of its own.
    const std::string reason = renamed->plain();
    write.remove_tries(result.warnings);
    return fail(std::move(result), Failure{"cannot rename the finished file to " +
                                           shown_name(write.file.target) + ": " + reason});
  }
  add_to_log(write.file, write.measured.before, settings_.record, result.warnings);
  result.tracks = track_results(plans, true);
  std::vector<Landing> landings;
  std::vector<std::optional<MeteredTrack>> figures(plans.size());
  for (std::size_t track = 0; track < plans.size(); ++track) {
    const TrackPlan& plan = plans[track];
    if (plan.action != TrackAction::Normalize || !plan.output) continue;
    landings.push_back(plan.landing);
    figures[track] = plan.output;
  }
  result.verdict = judge_tracks(settings_.standard, result.tracks, figures);
  result.result =
      file_verdict(landings) == FileVerdict::OffTarget ? Result::OffTarget : Result::Done;
  return result;
}

// The openings of the file's drifting tracks whose encoder the album has not seen yet (their
// first opening_seconds) written alone at their gains and measured against the same blocks
// of the input, for the album's first tries: an opening costs a few percent of a track, a
// correction all of it. An opening that cannot be written or measured teaches nothing; what
// went wrong there, the file's own pass meets and says.
void FileSteps::try_openings(const MediaFile& file, const MeasuredFile& measured,
                             const std::vector<TrackPlan>& plans, EncoderDrifts& drifts,
                             std::vector<Warning>& warnings) {
  constexpr int seconds = TrackMeter::opening_seconds;
  const std::optional<double>& duration = measured.facts.duration;
  if (!duration || *duration < 3 * seconds) return;
  std::vector<std::size_t> which;
  for (std::size_t track = 0; track < plans.size(); ++track) {
    const TrackPlan& plan = plans[track];
    // Half of the opening's blocks above the gate, at least: not an opening of silence.
    if (learns_drift(plan) && plan.measurement->meter.opening_blocks >= seconds * 5 &&
        !drifts.has_openings(codec_of(plan), plan.encoding.arguments())) {
      which.push_back(track);
    }
  }
  if (which.empty()) return;
  const Write write{file, measured, file_path(file.target)};
  const fs::path into = try_path(partial_path(write.target), 0);
  const bool written =
      !tools_.write(write.pass(settings_, plans, first_try(plans), into, seconds), {});
  Expected<std::vector<std::optional<MeteredTrack>>, std::string> figures{std::string()};
  if (written && !stopped()) figures = tools_.check(text_of(into), which, settings_.dual_mono);
  remove_partial(into, warnings);
  if (!figures) return;
  for (std::size_t at = 0; at < which.size(); ++at) {
    const TrackPlan& plan = plans[which[at]];
    const TrackMeter& meter = plan.measurement->meter;
    const std::vector<double> opening(
        meter.blocks.begin(),
        meter.blocks.begin() + static_cast<std::ptrdiff_t>(meter.opening_blocks));
    const std::vector<double>* const blocks[] = {&opening};
    const double input = pooled_loudness(blocks);
    const std::optional<MeteredTrack>& output = figures.value()[at];
    if (!output || !std::isfinite(output->i) || !std::isfinite(output->tp) ||
        !std::isfinite(input) || !meter.opening_peak) {
      continue;
    }
    // Bounded as metered_track bounds the whole track's: half a thousandth above the printed.
    const double peak = 20 * std::log10(*meter.opening_peak + 0.0005);
    drifts.add_opening(codec_of(plan), plan.encoding.arguments(),
                       Drift{output->i - (input + plan.decision.gain_db),
                             output->tp - (peak + plan.decision.gain_db)});
  }
}

void FileSteps::try_openings_while_waiting(const MediaFile& file, MeasuredFile& measured,
                                           EncoderDrifts& drifts) {
  if (settings_.dry_run || measured.kind == nullptr) return;
  // Under the output's lock, as the file's tries; where it cannot be had, the write says why.
  auto lock = lock_of(file_path(file.target));
  if (!lock) return;
  // The plans' warnings are said when the file is planned for writing.
  const TrackPlans planned = plans_of(measured, std::nullopt);
  if (!already_within(settings_, planned.tracks)) {
    try_openings(file, measured, planned.tracks, drifts, measured.warnings);
  }
}

bool FileSteps::filters_missing() {
  std::call_once(filters_once_, [this] {
    missing_filter_ = gainscout::missing_filter(tools_.filters(), settings_.dynamic).value_or("");
    filters_known_.store(true);
  });
  return !missing_filter_.empty();
}

std::optional<std::string> FileSteps::missing_filter() const {
  // Known once a listing was read; other jobs may ask meanwhile.
  if (!filters_known_.load() || missing_filter_.empty()) return std::nullopt;
  return missing_filter_;
}

// The encoders of this ffmpeg, asked for once, by the first file that needs them.
const EncoderList& FileSteps::encoders() {
  std::call_once(encoders_once_, [this] {
    ToolListing listing = tools_.encoders();
    encoders_.names = std::move(listing.names);
    encoders_.failure = std::move(listing.failure);
  });
  return encoders_;
}

}  // namespace gainscout
