#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gainscout {

// How far a folder's run has come, by media duration: each file weighs its duration once its
// analysis has told it, and until then its size times the seconds per byte of the files of its
// kind whose durations are known (else of all such files; by size alone while none is): a WAV
// holds ten times the bytes a second of an MP3. A file's own share is half for the analysis and
// half for the second pass (all of it for the analysis in a dry run), each by the media time
// ffmpeg has reached. The share shown never goes back: where a duration just learnt makes the
// estimate smaller, the share holds until the work catches up. Not thread-safe: its owner holds
// the lock.
class FolderProgress {
 public:
  // `kinds`: each file's kind (its extension in lower case), or empty for one kind.
  FolderProgress(std::vector<std::uintmax_t> sizes, bool analysis_only,
                 std::vector<std::string> kinds = {});

  void measuring(std::size_t file, double time, std::optional<double> duration);
  void writing(std::size_t file, double time);
  // Done, failed or left alone: the file's part is over.
  void finished(std::size_t file, bool failed);

  std::size_t files() const noexcept { return files_.size(); }
  std::size_t finished_count() const noexcept { return finished_; }
  std::size_t failed_count() const noexcept { return failed_; }
  // From 0 to 1, never less than before.
  double share();

 private:
  struct File {
    std::uintmax_t size = 0;
    std::optional<double> duration;
    double done = 0;  // of the file's own part, 0 to 1
    std::string kind;
  };
  double estimate() const;

  std::vector<File> files_;
  double shown_ = 0;
  bool analysis_only_;
  std::size_t finished_ = 0;
  std::size_t failed_ = 0;
};

// The progress line, without a line end, cut to width - 1 columns (80 when not known):
//   12/52 files, 1 failed  43% [########            ]  2 min 10 s left
// `seconds_left` none: no time left is shown (too early to tell).
std::string render_folder_progress(std::size_t finished, std::size_t files, std::size_t failed,
                                   double share, std::optional<double> seconds_left,
                                   std::size_t width);

}  // namespace gainscout
