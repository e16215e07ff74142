/*
 * Keeps the order of a run's work as file numbers in queues. The constructor fixes the order of
 * measuring, next() hands out one job at a time, and the owner reports back through measured(),
 * openings_tried() and finished(), which make further jobs ready or count files off. A file of an
 * album reaches the write queue by one of two ways, whichever comes last: the album's final
 * measurement or the end of its own openings.
 */
#include "folder/job_plan.hpp"

#include <algorithm>
#include <numeric>

namespace gainscout {

JobPlan::JobPlan(const std::vector<std::uintmax_t>& sizes, const std::vector<std::string>& albums)
    : sizes_(sizes),
      waits_for_openings_(sizes.size(), 0),
      written_(sizes.size(), 0),
      unfinished_(sizes.size()) {
  if (albums.empty()) {
    // Measured in file number order. album_index_ stays empty here, which album_of() takes to mean
    // that no file has an album.
    measure_order_.resize(sizes.size());
    std::iota(measure_order_.begin(), measure_order_.end(), std::size_t{0});
    return;
  }
  // Measured in the order in which each album, or each file of none, comes first.
  struct Unit {
    bool album;
    std::size_t index;  // the album's, or the file's
  };
  std::vector<Unit> units;
  album_index_.assign(sizes.size(), no_album);
  for (std::size_t file = 0; file < sizes.size(); ++file) {
    if (albums[file].empty()) {
      units.push_back({false, file});
      continue;
    }
    auto found = std::find_if(albums_.begin(), albums_.end(),
                              [&](const Album& album) { return album.folder == albums[file]; });
    if (found == albums_.end()) {
      // The size before the insertion is the index that the new album gets.
      units.push_back({true, albums_.size()});
      found = albums_.insert(albums_.end(), Album{albums[file], {}});
    }
    found->files.push_back(file);
    album_index_[file] = static_cast<std::size_t>(found - albums_.begin());
  }
  // Sizes 10, 30, 20 with albums "a", none, "a" are measured in the order 2, 0, 1: album "a" comes
  // first through file 0, and its larger file leads.
  for (const Unit& unit : units) {
    if (!unit.album) {
      measure_order_.push_back(unit.index);
      continue;
    }
    const std::vector<std::size_t> order = largest_first(albums_[unit.index].files);
    measure_order_.insert(measure_order_.end(), order.begin(), order.end());
  }
}

// The files by their size, the largest first; of equal sizes, in their order.
std::vector<std::size_t> JobPlan::largest_first(std::vector<std::size_t> files) const {
  std::stable_sort(files.begin(), files.end(),
                   [&](std::size_t a, std::size_t b) { return sizes_[a] > sizes_[b]; });
  return files;
}

bool JobPlan::complete(std::size_t album) const {
  return albums_[album].measured == albums_[album].files.size();
}

std::optional<Job> JobPlan::next() {
  if (!openings_.empty()) {
    const std::size_t file = openings_.front();
    openings_.pop_front();
    return Job{JobKind::Openings, file};
  }
  if (!writes_.empty()) {
    const std::size_t file = writes_.front();
    writes_.pop_front();
    return Job{JobKind::Write, file};
  }
  if (next_measure_ < measure_order_.size()) {
    return Job{JobKind::Measure, measure_order_[next_measure_++]};
  }
  // None ready does not mean done: jobs still running may add more when they are reported.
  return std::nullopt;
}

std::optional<std::size_t> JobPlan::measured(std::size_t file, bool written) {
  written_[file] = written;
  const std::optional<std::size_t> album = album_of(file);
  if (!album) {
    if (written) writes_.push_back(file);
    return std::nullopt;
  }
  Album& of = albums_[*album];
  // Counted even when the file is not to be written, so that a failed one does not hold up its
  // album for good.
  ++of.measured;
  if (!complete(*album)) {
    // A file whose album waits for others tries its openings meanwhile, and is written only
    // after.
    if (written) {
      waits_for_openings_[file] = 1;
      openings_.push_back(file);
    }
    return std::nullopt;
  }
  std::vector<std::size_t> ready;
  for (std::size_t member : of.files) {
    // A member still at its openings is left out here, and openings_tried() queues it later;
    // queueing it in both places would write it twice.
    if (written_[member] && !waits_for_openings_[member]) ready.push_back(member);
  }
  // The largest first, so that the last write of the album is a short one.
  ready = largest_first(std::move(ready));
  writes_.insert(writes_.end(), ready.begin(), ready.end());
  // The writes are already queued at this point, so the owner has to settle the gain before next()
  // can hand one out.
  return album;
}

void JobPlan::openings_tried(std::size_t file) {
  waits_for_openings_[file] = 0;
  const std::optional<std::size_t> album = album_of(file);
  // While the album is incomplete nothing is queued: the flag is now clear, so the last call of
  // measured() picks the file up.
  if (album && complete(*album)) writes_.push_back(file);
}

void JobPlan::finished(std::size_t file) {
  (void)file;
  // Due exactly once for each file, also for one that is never written: the count is unsigned and
  // would wrap below 0.
  --unfinished_;
}

std::optional<std::size_t> JobPlan::album_of(std::size_t file) const {
  if (album_index_.empty() || album_index_[file] == no_album) return std::nullopt;
  return album_index_[file];
}

}  // namespace gainscout
