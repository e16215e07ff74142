#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace gainscout {

// One piece of a folder run's work on one file.
enum class JobKind {
  Measure,   // the one decode that measures every track
  Openings,  // its encoders' openings, tried while its album waits for its other files
  Write,     // the copy, the second pass and its corrections, or the verdict
};

struct Job {
  JobKind kind = JobKind::Measure;
  std::size_t file = 0;
  bool operator==(const Job&) const = default;
};

// What a folder run is to do and what of it is ready; it runs nothing. Without albums a file is
// written once it is measured. With albums (the files of one folder), the largest files of an
// album are measured first, so that the last to be measured is a short one; a file's write
// waits for every measurement of its album and for its own openings, and then the album's
// files are written largest first. Openings come before writes, and writes before
// measurements, so that albums finish in turn. Not thread-safe: its owner holds the lock.
class JobPlan {
 public:
  // `sizes`: each file's size, by file number. `albums`: each file's album (what tells it from
  // the others: its folder, say), empty for a file of none, which goes alone; or no albums at
  // all for a run without them.
  JobPlan(const std::vector<std::uintmax_t>& sizes, const std::vector<std::string>& albums);

  // The next job that is ready, or none while the ready ones wait for others.
  std::optional<Job> next();

  // Whether every file's work is over.
  bool done() const noexcept { return unfinished_ == 0; }

  // A file's measurement ended, and it is to be written (`written`) or is over. The album that
  // it completes, when it does: the album's gain is then to be found, before its writes run.
  std::optional<std::size_t> measured(std::size_t file, bool written);
  // A file's openings were tried.
  void openings_tried(std::size_t file);
  // A file's result is known.
  void finished(std::size_t file);

  // The album of a file, its folder and its files; none without albums.
  std::optional<std::size_t> album_of(std::size_t file) const;
  const std::string& album_folder(std::size_t album) const { return albums_[album].folder; }
  const std::vector<std::size_t>& album_files(std::size_t album) const {
    return albums_[album].files;
  }
  std::size_t album_count() const noexcept { return albums_.size(); }

 private:
  struct Album {
    std::string folder;
    std::vector<std::size_t> files;
    std::size_t measured = 0;
  };
  std::vector<std::size_t> largest_first(std::vector<std::size_t> files) const;
  bool complete(std::size_t album) const;

  std::vector<std::uintmax_t> sizes_;
  std::vector<Album> albums_;
  static constexpr std::size_t no_album = static_cast<std::size_t>(-1);
  std::vector<std::size_t> album_index_;  // by file, with albums; no_album for one alone
  std::vector<std::size_t> measure_order_;
  std::size_t next_measure_ = 0;
  std::deque<std::size_t> openings_;
  std::deque<std::size_t> writes_;
  std::vector<char> waits_for_openings_;
  std::vector<char> written_;  // by file: measured and to be written
  std::size_t unfinished_ = 0;
};

}  // namespace gainscout
