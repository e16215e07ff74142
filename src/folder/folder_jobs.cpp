/*
 * Takes the files of a folder run through measuring, trial openings and writing on several
 * threads, and works out what the files of an album share. run starts the workers; each loops in
 * work, taking a ready job from plan_ under lock_ and doing it with the lock released. measure
 * leaves its result in waiting_ and, when that completes an album, finds the album's gain; write
 * takes the result out again. say_result is where a file ends, whether its measuring failed or its
 * write came back. assign_albums has to come before the constructor, which reads the album keys.
 */
#include "folder/folder_jobs.hpp"

#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

#include "folder/file_lines.hpp"
#include "folder/folder_report.hpp"
#include "text/quoted_text.hpp"

namespace gainscout {
namespace {

std::vector<std::string> album_keys(const FolderSettings& settings,
                                    const std::vector<MediaFile>& files) {
  std::vector<std::string> keys;
  if (!settings.album) return keys;
  for (const MediaFile& file : files) keys.push_back(file.album);
  return keys;
}

std::vector<std::uintmax_t> sizes_of(const std::vector<MediaFile>& files) {
  std::vector<std::uintmax_t> sizes;
  for (const MediaFile& file : files) sizes.push_back(file.size);
  return sizes;
}

// What tells albums apart by their tags: the title and the artist, which no folder's text is.
std::string tags_key(const AlbumTags& tags) {
  // Without a title there is no album by tags, even when an artist is given: the key stays empty.
  if (tags.title.empty()) return {};
  // The second NUL keeps title and artist apart: without it "ab" by "c" and "a" by "bc" would
  // share a key.
  return std::string(1, '\0') + tags.title + '\0' + tags.artist;
}

}  // namespace

void assign_albums(const FolderSettings& settings, MediaScan& scan, MediaTools& tools,
                   std::size_t jobs) {
  if (!settings.album) return;
  // Pointers into both lists of the scan, so neither list may grow or shrink until the readers are
  // joined.
  std::vector<MediaFile*> files;
  for (MediaFile& file : scan.files) files.push_back(&file);
  for (MediaFile& file : scan.skipped_files) files.push_back(&file);
  if (!settings.album_by_tags) {
    for (MediaFile* file : files) file->album = album_folder(*file);
    return;
  }
  // Each reader draws its index from this counter, so no two get the same file and the entries
  // need no lock. It runs past the end by one for each reader, which is how each of them stops.
  std::atomic<std::size_t> next = 0;
  const auto read = [&] {
    for (std::size_t at = next++; at < files.size(); at = next++) {
      files[at]->album_tags = tools.album_tags(files[at]->source);
      files[at]->album = tags_key(files[at]->album_tags);
    }
  };
  std::vector<std::thread> readers;
  try {
    // Counts from 1 because this thread reads as well: 4 jobs and 10 files start 3 threads, and
    // one job or one file starts none.
    for (std::size_t k = 1; k < std::min(jobs, files.size()); ++k) readers.emplace_back(read);
  } catch (const std::system_error&) {
    // Those that started read the rest, and so does this thread.
  }
  read();
  // The readers use next and files by reference, so they must have ended before this function
  // returns.
  for (std::thread& reader : readers) reader.join();
}

// Gathers the blocks of every selected track by pointer and pools them in one go, rather than
// averaging the loudness of the files. The measured files must therefore stay in place until it
// returns; measure calls it under lock_ for that reason.
std::optional<MeteredTrack> album_figures_of(const FolderSettings& settings,
                                             const std::vector<const MeasuredFile*>& measured) {
  std::vector<const std::vector<double>*> blocks;
  const double low = -std::numeric_limits<double>::infinity();
  // The peaks start at minus infinity so that the first track that counts replaces them; the
  // loudness is a placeholder until the blocks are pooled.
  MeteredTrack album{0, low, 0, low, low};
  for (const MeasuredFile* file : measured) {
    const TracksMeasurement& measurement = file->measurement;
    for (std::size_t track = 0; track < measurement.tracks.size(); ++track) {
      // The size is tested first: a track with no matching input stream has no language to select
      // by and is passed over.
      if (track >= measurement.input.audio.size() ||
          !selected(settings, track, measurement.input.audio[track].language)) {
        continue;
      }
      const TrackMeter& meter = measurement.tracks[track].meter;
      const std::optional<MeteredTrack> figures = metered_track(meter);
      // A track without a finite loudness is left out whole, so its peak does not count for the
      // album either.
      if (!figures || !std::isfinite(figures->i)) continue;
      blocks.push_back(&meter.blocks);
      album.tp = std::max(album.tp, figures->tp);
      album.shown_tp = std::max(album.shown_tp, figures->shown_tp);
      album.max_short_term = std::max(album.max_short_term, figures->max_short_term);
    }
  }
  if (blocks.empty()) return std::nullopt;
  album.i = pooled_loudness(blocks);
  return album;
}

// `files` is the size of the album, not of `measured`: when two files of three failed, the album
// still gets its gain from the one that was measured.
std::optional<AlbumGain> album_gain_of(const FolderSettings& settings,
                                       const std::vector<const MeasuredFile*>& measured,
                                       std::size_t files) {
  if (files < 2) return std::nullopt;
  const std::optional<MeteredTrack> album = album_figures_of(settings, measured);
  if (!album) return std::nullopt;
  return album_gain(settings.targets, album->i, album->tp);
}

// --check-only --album: the album of several files judged as one programme by the standard,
// and its line: "compliant: album in/quiet (I -16.0 LUFS, TP -3.1 dBTP, 3 files)", or "not
// compliant: ..." with what it missed. Nothing for an album of one file, which is that file.
std::string FolderJobs::judge_album(std::size_t album,
                                    const std::vector<const MeasuredFile*>& members) {
  const std::size_t files = plan_.album_files(album).size();
  if (!settings_.check_only || !settings_.standard || files < 2) return {};
  const std::optional<MeteredTrack> figures = album_figures_of(settings_, members);
  if (!figures) return {};
  // Files that could not be measured show in the count: two measured of three give "2 of 3", all
  // three give "3".
  const std::string counted =
      (members.size() == files ? std::string() : std::to_string(members.size()) + " of ") +
      std::to_string(files);
  return judged_album_line(album, *figures, counted, {});
}

FileAlbum FolderJobs::named_album(std::size_t album) const {
  // By folder an album's key is its folder; by tags its first file's tags name it.
  const MediaFile& first = files_[plan_.album_files(album).front()];
  FileAlbum named;
  if (!settings_.album_by_tags) named.folder = first.album;
  named.tags = first.album_tags;
  return named;
}

std::string FolderJobs::album_name(std::size_t album) const {
  const FileAlbum named = named_album(album);
  return album_text(named.folder, named.tags);
}

// An album judged by the standard as one programme: its verdict, and its line, "compliant" (or
// "not compliant", with what it missed) and `by` ("", or " with ebu-r128"), then ": album
// FOLDER (I -16.0 LUFS, TP -3.1 dBTP, COUNTED files)". Under lock_.
std::string FolderJobs::judged_album_line(std::size_t album, const MeteredTrack& figures,
                                          const std::string& counted, std::string_view by) {
  // The standard is read without a test here; both callers return early when there is none.
  const std::vector<std::string> misses = standard_misses(*settings_.standard, figures);
  // Kept for album_verdicts, which passes over an album that never came this far.
  albums_[album].compliant = misses.empty();
  std::string line = std::string(misses.empty() ? "compliant" : "not compliant") + std::string(by) +
                     ": album " + album_name(album) + " (I " + one_decimal(figures.i) +
                     " LUFS, TP " + one_decimal(figures.shown_tp) + " dBTP, " + counted + " files)";
  // The first miss follows a colon and the others a semicolon, as in "...files): A; B".
  for (std::size_t at = 0; at < misses.size(); ++at) line += (at == 0 ? ": " : "; ") + misses[at];
  return line + "\n";
}

// A written album judged by the run's standard as one programme, once its last file has
// ended, and its line: "compliant with ebu-r128: album in/quiet (I -23.0 LUFS, TP -1.2 dBTP, 3
// files)", or "not compliant with ..." with what it missed. Each track counts at the level its
// output landed at: its blocks moved by that, exactly so for a linear track. Under lock_.
std::string FolderJobs::judge_written_album(std::size_t album, const MeasuredFile* measured,
                                            const FileResult& result) {
  const std::size_t files = plan_.album_files(album).size();
  if (settings_.check_only || settings_.dry_run || !settings_.standard || files < 2) return {};
  Album& of = albums_[album];
  // Counts every file that ends, failed ones too, or an album with a failed file would never reach
  // its last. The first to end also sets the highest figures to minus infinity.
  if (of.ended++ == 0) {
    const double low = -std::numeric_limits<double>::infinity();
    of.output = MeteredTrack{low, low, 0, low, low};
  }
  // `measured` is null for a file whose measuring failed: it has been counted above and adds no
  // tracks.
  for (std::size_t track = 0; measured != nullptr && track < result.tracks.size(); ++track) {
    const TrackResult& written = result.tracks[track];
    // A track counts when it was normalized or copied whole and its loudness is finite on both
    // sides, as the difference below needs both.
    if (track >= measured->measurement.tracks.size() || !written.output || !written.input ||
        !std::isfinite(written.output->i) || !std::isfinite(written.input->i) ||
        (written.role != TrackRole::Normalized && written.role != TrackRole::CopiedWhole)) {
      continue;
    }
    // A track measured at -20 that landed at -16 moved by +4, so its block at -25 counts as -21.
    const double moved = written.output->i - written.input->i;
    // A copy, since the measurement belongs to the caller, and write drops it once the file is
    // said while the album may still wait for others.
    std::vector<double> blocks = measured->measurement.tracks[track].meter.blocks;
    for (double& block : blocks) block += moved;
    of.output_blocks.push_back(std::move(blocks));
    of.output.tp = std::max(of.output.tp, written.output->tp);
    of.output.shown_tp = std::max(of.output.shown_tp, written.output->shown_tp);
    of.output.max_short_term = std::max(of.output.max_short_term, written.output->max_short_term);
  }
  // Until the last file has ended there is no line, and none at all when no track counted. An
  // interrupted file is not counted, so its album stays without a verdict.
  if (of.ended < files || of.output_blocks.empty()) return {};
  std::vector<const std::vector<double>*> pooled;
  for (const std::vector<double>& blocks : of.output_blocks) pooled.push_back(&blocks);
  of.output.i = pooled_loudness(pooled);
  // The pooled pointers lead into these blocks, so they can go only after the loudness is found.
  of.output_blocks.clear();
  return judged_album_line(album, of.output, std::to_string(files),
                           " with " + settings_.standard_name);
}

// Takes no lock, so it may be called only once the workers have been joined.
std::vector<bool> FolderJobs::album_verdicts() const {
  std::vector<bool> verdicts;
  for (const Album& album : albums_) {
    if (album.compliant) verdicts.push_back(*album.compliant);
  }
  return verdicts;
}

// Every outcome starts as Failed, which is what a file keeps when the run stops before its job
// ends. Both `settings` and `files` are held by reference and must outlive the object.
FolderJobs::FolderJobs(const FolderSettings& settings, const std::vector<MediaFile>& files,
                       FileSteps& steps, ChildGroup& group, Console& console)
    : settings_(settings),
      files_(files),
      steps_(steps),
      group_(group),
      console_(console),
      outcomes_(files.size()),
      plan_(sizes_of(files), album_keys(settings, files)) {
  // The deque is filled here and does not grow later, so the steps can hold a pointer to an
  // album's drifts while lock_ is free.
  for (std::size_t album = 0; album < plan_.album_count(); ++album) albums_.emplace_back();
  std::size_t albums = 0;
  for (std::size_t album = 0; album < plan_.album_count(); ++album) {
    if (plan_.album_files(album).size() > 1) ++albums;
  }
  // An album by tags is named in every line: no folder shows which it is.
  several_albums_ = albums > 1 || settings.album_by_tags;
  // Settled before any worker starts, so say_result can read it without the lock.
  in_album_.resize(files.size());
  for (std::size_t file = 0; file < files.size(); ++file) {
    const auto album = plan_.album_of(file);
    in_album_[file] = settings.check_only && album && plan_.album_files(*album).size() > 1;
  }
}

// Starts no more workers than there are files. No files, or `jobs` of zero, starts none and is no
// error.
std::optional<std::string> FolderJobs::run(std::size_t jobs) {
  std::vector<std::thread> workers;
  const std::size_t count = std::min(jobs, files_.size());
  workers.reserve(count);
  std::string failure;
  for (std::size_t worker = 0; worker < count; ++worker) {
    try {
      workers.emplace_back([this] { work(); });
    } catch (const std::system_error& error) {
      // The first thread that cannot be started ends the attempt; those already running may be at
      // work by now.
      failure = error.code().message();
      break;
    }
  }
  if (!failure.empty() && !workers.empty()) {
    console_.report("gainscout-folder: warning: only " + std::to_string(workers.size()) + " of " +
                        std::to_string(count) + " jobs could be started (" + failure + "), so " +
                        std::to_string(workers.size()) + " files are done at a time\n",
                    {});
  }
  for (std::thread& worker : workers) worker.join();
  // With no worker nothing was done, so the reason goes to the caller instead of into a warning.
  if (workers.empty() && count > 0) return "cannot start a job: " + failure;
  return std::nullopt;
}

void FolderJobs::work() {
  for (;;) {
    Job job;
    {
      // Held while a job is chosen and let go at the end of this block, before the job runs: the
      // steps are long, and the other workers need the plan meanwhile.
      std::unique_lock lock(lock_);
      for (;;) {
        // Asked before each job and after each wake, so a stopped run hands out no further job,
        // though one already begun goes on to its own end.
        if (steps_.stopped() || plan_.done()) return;
        if (const auto next = plan_.next()) {
          job = *next;
          break;
        }
        // Woken when an album is complete; the timeout sees an interrupt.
        wake_.wait_for(lock, std::chrono::milliseconds(100));
      }
    }
    switch (job.kind) {
      case JobKind::Measure: measure(job.file); break;
      case JobKind::Openings: try_openings(job.file); break;
      case JobKind::Write: write(job.file); break;
    }
  }
}

void FolderJobs::measure(std::size_t file) {
  std::optional<Expected<MeasuredFile, FileResult>> measured;
  try {
    measured.emplace(steps_.measure(files_[file], file));
  } catch (const std::exception& error) {
    // An exception that left a worker thread would end the program, so it becomes the failed
    // result of this file.
    measured.emplace(steps_.fault(error.what()));
  }
  const std::string& said = *measured ? measured->value().said : measured->error().said;
  if (!said.empty()) console_.report({}, said);
  // A check that found this ffmpeg without a filter it needs: every file would fail alike.
  if (steps_.missing_filter()) group_.end_all();
  // True when the measuring succeeded; nothing has been written to disk yet.
  const bool written = measured->has_value();
  {
    const std::lock_guard lock(lock_);
    // Stored before the plan hears of it and under the same lock, so a worker given the write job
    // finds its entry.
    if (written) waiting_.emplace(file, std::move(measured->value()));
    if (const auto album = plan_.measured(file, written)) {
      std::vector<const MeasuredFile*> members;
      // A member whose measuring failed has no entry in waiting_, so the album is figured from the
      // others.
      for (std::size_t member : plan_.album_files(*album)) {
        if (const auto found = waiting_.find(member); found != waiting_.end()) {
          members.push_back(&found->second);
        }
      }
      // Set before the lock is let go, since write reads the gain as soon as the plan offers the
      // album's files.
      albums_[*album].gain = album_gain_of(settings_, members, plan_.album_files(*album).size());
      if (const std::string line = judge_album(*album, members); !line.empty()) {
        // The console takes its own lock inside lock_ here, so nothing the console calls may take
        // lock_.
        console_.report({}, line);
      }
      wake_.notify_all();
    } else if (written) {
      wake_.notify_all();
    }
  }
  if (written) return;
  // Outside the block above because say_result takes lock_ itself, and the mutex is not recursive.
  say_result(file, measured->error());
}

void FolderJobs::try_openings(std::size_t file) {
  MeasuredFile* measured = nullptr;
  EncoderDrifts* drifts = nullptr;
  {
    // The lock covers the lookup alone. Both pointers stay good after it: a map's entries do not
    // move when others come or go, and the deque no longer grows. The file must be waiting and
    // belong to an album.
    const std::lock_guard lock(lock_);
    measured = &waiting_.at(file);
    drifts = &albums_[*plan_.album_of(file)].drifts;
  }
  try {
    steps_.try_openings_while_waiting(files_[file], *measured, *drifts);
  } catch (const std::exception&) {
    // An opening that cannot be tried teaches nothing; the file's own write says what is wrong.
  }
  const std::lock_guard lock(lock_);
  // Told after a failed trial as well, so the plan learns in either case that this job is over.
  plan_.openings_tried(file);
  wake_.notify_all();
}

// Needs the entry that measure left. It is moved out and erased under the lock, so the blocks of a
// file last no longer than its write.
void FolderJobs::write(std::size_t file) {
  MeasuredFile measured;
  std::optional<FileAlbum> album;
  {
    const std::lock_guard lock(lock_);
    auto found = waiting_.find(file);
    measured = std::move(found->second);
    waiting_.erase(found);
    if (const auto index = plan_.album_of(file)) {
      Album& of = albums_[*index];
      album = named_album(*index);
      album->gain = of.gain;
      // The gain is copied, but the drifts are shared: each write of the album is given the same
      // object.
      album->drifts = &of.drifts;
      album->one_of_several = several_albums_;
    }
  }
  FileResult result;
  try {
    result = steps_.write(files_[file], file, measured, album ? &*album : nullptr);
  } catch (const std::exception& error) {
    result = steps_.fault(error.what());
  }
  // The measurement goes along because a written album is judged from the input blocks.
  say_result(file, result, &measured);
}

// Records a file's outcome: its lines, its report entry and its progress.
void FolderJobs::say_result(std::size_t file, const FileResult& result,
                            const MeasuredFile* measured) {
  // Needs no lock: each file has its own element, and the vector keeps its size.
  FileOutcome& outcome = outcomes_[file];
  outcome.result = result.result;
  outcome.quiet = result.quiet;
  outcome.in_album = in_album_[file];
  outcome.warned = !result.warnings.empty();
  // The step's own verdict comes first. A check that ended well but brought no verdict counts as
  // not meeting the standard; in other cases the field stays empty.
  if (result.verdict) {
    outcome.compliant = result.verdict->compliant;
  } else if (settings_.check_only && result.result == Result::Done) {
    outcome.compliant = false;
  }
  // An interrupted file gets no lines, no report entry and no progress.
  if (result.result != Result::Interrupted) {
    const FileLines lines = file_lines(result, files_[file], settings_);
    console_.report(lines.errors, lines.output);
    console_.record(render_report_line(report_entry(result, files_[file], settings_)));
    console_.finished(file, result.result == Result::Failed);
  }
  // Taken after the file's own lines are out, so the line of its album, if this was the last file,
  // follows them.
  const std::lock_guard lock(lock_);
  if (const auto album = plan_.album_of(file); album && result.result != Result::Interrupted) {
    if (const std::string line = judge_written_album(*album, measured, result); !line.empty()) {
      console_.report({}, line);
    }
  }
  // Told for interrupted files too. The wake lets idle workers see at once that the plan has moved
  // on or is done.
  plan_.finished(file);
  wake_.notify_all();
}

}  // namespace gainscout
