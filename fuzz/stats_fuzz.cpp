// The stats reader of the progress line against the same text in one piece: random bytes (the
// seeds bring stats lines redrawn with carriage returns, N/A fields, negative times and long
// runs) fed in pieces of random sizes must end with the same latest state, which read_stats
// gives for the newest complete state; and the progress lines drawn from any figures fit their
// width.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "folder/folder_progress.hpp"
#include "measure/progress.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned seed = data[0] | (static_cast<unsigned>(data[1]) << 8);
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  gainscout::StatsReader pieces;
  unsigned state = seed * 2654435761u + 1;
  for (std::size_t at = 0; at < text.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = (state >> 16) % 8 == 0 ? (state >> 8) % 600 : (state >> 16) % 17;
    pieces.feed(text.substr(at, length));
    at += length;
  }
  gainscout::StatsReader whole;
  whole.feed(text);
  // A state that ends in a later piece than it began in is taken too: the newest complete
  // state is the same however the text arrives. By design a piece is not searched behind a run
  // longer than a state can be, nor further back than its last 4 KiB: only texts without either
  // must agree.
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : text) {
    run = c == '\r' || c == '\n' ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  if (longest <= gainscout::StatsReader::max_state && text.size() < 4000 &&
      !(pieces.latest() == whole.latest())) {
    std::abort();
  }
  if (const auto read = gainscout::read_stats(text)) {
    if (read->time && std::isnan(*read->time)) std::abort();
  }

  // The lines drawn from the figures never reach the terminal's last column.
  const double time = pieces.latest().time.value_or(0);
  const double duration = static_cast<double>(seed % 7200);
  const std::size_t width = seed % 200;
  const std::string line = gainscout::render_progress(time, duration, pieces.latest().speed, width);
  if (width > 0 && line.size() >= width && line.find('\n') != std::string::npos) std::abort();
  const std::string folder = gainscout::render_folder_progress(
      seed % 100, seed % 1000, seed % 10, std::isfinite(time) ? time / 100 : 0,
      std::isfinite(time) ? std::optional<double>(std::abs(time)) : std::nullopt, width);
  if (folder.size() >= (width == 0 ? 80 : width)) std::abort();
  return 0;
}
