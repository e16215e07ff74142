#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folder/file_steps.hpp"
#include "folder/folder_console.hpp"
#include "folder/job_plan.hpp"

namespace gainscout {

// What the summary needs of how a file ended.
struct FileOutcome {
  Result result = Result::Failed;
  bool warned = false;
  // With a standard to judge by (a preset, or --check-only): whether the file meets it.
  std::optional<bool> compliant{};
  bool quiet = false;  // a skip that no line says: the output is up to date
  // --check-only --album: the file is one of an album of several, judged as one programme.
  bool in_album = false;
};

// With --album, each file's album (MediaFile::album): its folder, or with --album-by tags what
// its tags say, read for every file (those skipped too) with `jobs` ffmpegs at a time.
void assign_albums(const FolderSettings& settings, MediaScan& scan, MediaTools& tools,
                   std::size_t jobs);

// The figures of an album's tracks as one programme: the loudness of their blocks pooled and
// gated together, and the highest of their true peaks and short-term loudness. None when no
// track has a loudness to pool.
std::optional<MeteredTrack> album_figures_of(const FolderSettings& settings,
                                             const std::vector<const MeasuredFile*>& measured);

// The album of --album whose gain is found from the blocks of every track that its measured
// files normalize, pooled, and the highest of their true peaks. None for an album of `files`
// fewer than two, which is that file alone.
std::optional<AlbumGain> album_gain_of(const FolderSettings& settings,
                                       const std::vector<const MeasuredFile*>& measured,
                                       std::size_t files);

// The workers of a folder run: each takes the next ready job of the plan, runs the file's step,
// and hands on what it came to; the console prints each file's result whole as it ends.
class FolderJobs {
 public:
  // `group`: the run's children, ended all at once when a check finds a filter missing.
  FolderJobs(const FolderSettings& settings, const std::vector<MediaFile>& files, FileSteps& steps,
             ChildGroup& group, Console& console);

  // Does the files, `jobs` at a time, until all are done or the run is ended. A worker that
  // the system cannot start leaves the work to those that started; the reason when none did.
  std::optional<std::string> run(std::size_t jobs);

  // How each file ended, by file number; once run has returned.
  const std::vector<FileOutcome>& outcomes() const noexcept { return outcomes_; }

  // With --album and a standard (a preset, or --check-only): whether each album of several
  // files that could be judged meets it as one programme; once run has returned.
  std::vector<bool> album_verdicts() const;

 private:
  struct Album {
    std::optional<AlbumGain> gain{};
    EncoderDrifts drifts{};
    // Its verdict by the standard as one programme: of its inputs with --check-only, else of
    // its outputs once every file has ended.
    std::optional<bool> compliant{};
    // A written album's outputs, as its files end: each track's blocks moved by the level its
    // output landed at, and its highest figures.
    std::vector<std::vector<double>> output_blocks{};
    MeteredTrack output{};
    std::size_t ended = 0;
  };
  // An album as its files' steps and lines name it: its folder, or its tags.
  FileAlbum named_album(std::size_t album) const;
  // How the lines name an album: by its first file's folder or tags.
  std::string album_name(std::size_t album) const;

  std::string judge_album(std::size_t album, const std::vector<const MeasuredFile*>& members);
  std::string judge_written_album(std::size_t album, const MeasuredFile* measured,
                                  const FileResult& result);
  std::string judged_album_line(std::size_t album, const MeteredTrack& figures,
                                const std::string& counted, std::string_view by);

  void work();
  void measure(std::size_t file);
  void try_openings(std::size_t file);
  void write(std::size_t file);
  void say_result(std::size_t file, const FileResult& result,
                  const MeasuredFile* measured = nullptr);

  const FolderSettings& settings_;
  const std::vector<MediaFile>& files_;
  FileSteps& steps_;
  ChildGroup& group_;
  Console& console_;
  std::vector<FileOutcome> outcomes_{};  // each written once, by the job that ends its file
  std::vector<bool> in_album_{};         // FileOutcome::in_album of each file, known at once
  bool several_albums_ = false;          // more than one album of several files

  // Under lock_: the plan, the albums' gains, and the measured files that wait for their write.
  std::mutex lock_{};
  std::condition_variable wake_{};
  JobPlan plan_;
  std::deque<Album> albums_{};
  std::map<std::size_t, MeasuredFile> waiting_{};
};

}  // namespace gainscout
