// The line tail against the whole-text reference: random bytes (the seeds
// bring line feeds, carriage returns, "}" lines and ill-formed UTF-8) fed in pieces of random
// sizes must keep exactly what the whole text gives, and cut the same report or fail the same
// way. The input's description and the decisive line must not depend on the pieces either, and
// the note made from them is lines of its own form only.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/failure_note.hpp"
#include "report/report_text.hpp"
#include "support/whole_text_tail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the piece sizes, the rest is the text.
  const unsigned seed = data[0] | (static_cast<unsigned>(data[1]) << 8);
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  gainscout::LineTail tail("in.wav");
  unsigned state = seed * 2654435761u + 1;
  for (std::size_t at = 0; at < text.size();) {
    state = state * 1103515245u + 12345u;
    // Mostly short pieces, so that lines cross piece boundaries; now and then a long one.
    const std::size_t length = (state >> 16) % 8 == 0 ? (state >> 8) % 4096 : (state >> 16) % 17;
    tail.feed(text.substr(at, length));
    at += length;
  }
  const gainscout::DiagnosticTail kept = tail.finish();
  const gainscout::DiagnosticTail whole = gainscout::testing::whole_text_tail(text);
  if (gainscout::testing::describe(kept) != gainscout::testing::describe(whole)) std::abort();

  const auto kept_report = gainscout::cut_report_text(kept);
  const auto whole_report = gainscout::cut_report_text(whole);
  if (kept_report.has_value() != whole_report.has_value()) std::abort();
  if (kept_report ? kept_report.value() != whole_report.value()
                  : kept_report.error().message != whole_report.error().message) {
    std::abort();
  }

  gainscout::LineTail one_piece("in.wav");
  one_piece.feed(text);
  const gainscout::DiagnosticTail single = one_piece.finish();
  if (!(kept.input == single.input) || kept.decisive_line != single.decisive_line) std::abort();
  const std::string note = gainscout::no_report_note("in.wav", {-16, 6, -1}, kept, true);
  for (std::size_t at = 0; at < note.size();) {
    const std::size_t end = note.find('\n', at);
    if (end == std::string::npos) std::abort();
    const std::string_view line = std::string_view(note).substr(at, end - at);
    if (line.rfind("note: ", 0) != 0 && line.rfind("    \"", 0) != 0) std::abort();
    at = end + 1;
  }
  return 0;
}
