/*
 * Turns the media time each file has reached into one share of the whole run, and renders that
 * share as a line of text. measuring, writing and finished each set how far a single file is;
 * share then weighs the files against each other through estimate and keeps the highest value so
 * far. render_folder_progress uses none of this state: its caller passes in the counts, the share
 * and the time left.
 */
#include "folder/folder_progress.hpp"

#include <algorithm>
#include <cmath>

namespace gainscout {
namespace {

// Without a usable duration the file stands at 0 for its pass; a time past the duration counts as
// 1.
double fraction(double time, std::optional<double> duration) {
  if (!duration || *duration <= 0) return 0;
  return std::clamp(time / *duration, 0.0, 1.0);
}

// Rounds up before it picks the units, so 59.2 becomes "1 min 0 s" and not "60 s". From an hour on
// the seconds are dropped: 7325 gives "2 h 2 min".
std::string time_text(double seconds) {
  const auto whole = static_cast<long long>(std::ceil(seconds));
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) {
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
  }
  return std::to_string(whole / 3600) + " h " + std::to_string(whole / 60 % 60) + " min";
}

}  // namespace

FolderProgress::FolderProgress(std::vector<std::uintmax_t> sizes, bool analysis_only,
                               std::vector<std::string> kinds)
    : analysis_only_(analysis_only) {
  files_.reserve(sizes.size());
  for (std::size_t at = 0; at < sizes.size(); ++at) {
    files_.push_back(
        File{sizes[at], std::nullopt, 0, at < kinds.size() ? std::move(kinds[at]) : std::string()});
  }
}

void FolderProgress::measuring(std::size_t file, double time, std::optional<double> duration) {
  File& entry = files_[file];
  // A later call without a duration keeps the one already known, which writing relies on.
  if (duration) entry.duration = duration;
  // At 30 s of 120 a file stands at 0.125, or at 0.25 when the analysis is all there is.
  entry.done = fraction(time, entry.duration) * (analysis_only_ ? 1.0 : 0.5);
}

void FolderProgress::writing(std::size_t file, double time) {
  File& entry = files_[file];
  entry.done = 0.5 + 0.5 * fraction(time, entry.duration);
}

// To be called once for each file, as every call adds to the counts.
void FolderProgress::finished(std::size_t file, bool failed) {
  files_[file].done = 1;
  ++finished_;
  if (failed) ++failed_;
}

double FolderProgress::share() {
  shown_ = std::max(shown_, estimate());
  return shown_;
}

double FolderProgress::estimate() const {
  // Seconds per byte of the files whose durations are known: of all, and of each file's kind.
  const auto per_byte = [this](const std::string* kind) {
    double seconds = 0;
    double bytes = 0;
    for (const File& file : files_) {
      // Empty files are left out, since they would add seconds without bytes.
      if (!file.duration || file.size == 0 || (kind != nullptr && file.kind != *kind)) continue;
      seconds += *file.duration;
      bytes += static_cast<double>(file.size);
    }
    return bytes > 0 ? seconds / bytes : 0.0;
  };
  const double overall = per_byte(nullptr);
  double total = 0;
  double done = 0;
  for (const File& file : files_) {
    // The weight of a file: its duration, or what its size suggests; each file weighs
    // something, so that a folder of empty files still moves.
    double rate = 0;
    if (!file.duration && overall > 0) {
      rate = per_byte(&file.kind);
      // No file of this kind has told its duration yet, so the rate of all kinds stands in.
      if (rate == 0) rate = overall;
    }
    // If 2,000,000 bytes of its kind last 100 s, a file of 4,000,000 bytes weighs 200.
    double weight = file.duration ? *file.duration
                    : rate > 0    ? static_cast<double>(file.size) * rate
                                  : static_cast<double>(file.size);
    weight = std::max(weight, 1e-3);
    total += weight;
    done += weight * file.done;
  }
  // A run without files counts as complete.
  return total > 0 ? std::clamp(done / total, 0.0, 1.0) : 1.0;
}

std::string render_folder_progress(std::size_t finished, std::size_t files, std::size_t failed,
                                   double share, std::optional<double> seconds_left,
                                   std::size_t width) {
  if (width == 0) width = 80;
  // A share out of range (or not a number) is drawn as the nearest end.
  share = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
  // Rounded down, so 100% does not show before the share is full.
  const auto percent = static_cast<int>(std::floor(share * 100));
  std::string head = std::to_string(finished) + "/" + std::to_string(files) + " files";
  if (failed > 0) head += ", " + std::to_string(failed) + " failed";
  std::string figure = std::to_string(percent) + "%";
  // Pads to four columns, so the bar does not shift between "7%" and "100%".
  figure.insert(0, 4 - std::min<std::size_t>(figure.size(), 4), ' ');
  std::string tail;
  if (seconds_left && std::isfinite(*seconds_left) && *seconds_left >= 0 && *seconds_left < 1e9) {
    tail = "  " + time_text(*seconds_left) + " left";
  }
  constexpr std::size_t bar_size = 20;
  // A share of 0.43 fills 8 of the 20 places.
  const auto filled = static_cast<std::size_t>(std::floor(share * bar_size));
  const std::string bar = " [" + std::string(std::min(filled, bar_size), '#') +
                          std::string(bar_size - std::min(filled, bar_size), ' ') + "]";
  std::string line = head + " " + figure + bar + tail;
  // The bar goes first when space is short; a line still too long loses its end.
  if (line.size() >= width) line = head + " " + figure + tail;
  if (line.size() >= width) line.resize(width - 1);
  return line;
}

}  // namespace gainscout
