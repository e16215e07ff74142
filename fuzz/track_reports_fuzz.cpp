// The reader of every track's loudness report against the same text in one piece: random bytes
// (the seeds bring loudnorm@trackK instance lines, stats lines ended by carriage returns and
// reports, whole and cut) fed in pieces of random sizes must give the same reports, each held to
// a report's lines of bounded length, and each must read as a Loudness or fail with a position,
// never crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "measure/line_tail.hpp"
#include "report/loudness_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned seed = data[0] | (static_cast<unsigned>(data[1]) << 8);
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  gainscout::LineTail pieces({}, true);
  unsigned state = seed * 2654435761u + 1;
  for (std::size_t at = 0; at < text.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = (state >> 16) % 8 == 0 ? (state >> 8) % 4096 : (state >> 16) % 17;
    pieces.feed(text.substr(at, length));
    at += length;
  }
  gainscout::LineTail whole({}, true);
  whole.feed(text);
  const gainscout::DiagnosticTail kept = pieces.finish();
  if (kept.track_reports != whole.finish().track_reports) std::abort();
  if (kept.track_reports.size() > gainscout::max_tracks) std::abort();
  for (const std::string& report : kept.track_reports) {
    // Each decoded byte of a kept line may become a U+FFFD of three.
    if (report.size() > 12 * 3 * (gainscout::TrackReportReader::max_line + 1)) std::abort();
    const auto loudness = gainscout::parse_loudness(report);
    if (!loudness && loudness.error().line == 0) std::abort();
  }
  return 0;
}
