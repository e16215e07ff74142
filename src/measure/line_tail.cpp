#include "measure/line_tail.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "measure/ffmpeg_lines.hpp"
#include "text/diagnostic_text.hpp"

namespace gainscout {
namespace {

// A buffer this much larger than what it holds is given back rather than kept for reuse, so
// that one very long line leaves nothing behind once it is no longer kept.
constexpr std::size_t reused_capacity = 64 * 1024;

// One carriage return before the line feed belongs to the line end: ffmpeg on Windows writes
// CRLF.
std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The lines are split before they are decoded, and only the kept ones are decoded. That gives
// the same lines as decoding the whole text first and splitting it then: a line feed is never
// part of a well-formed sequence, nor of a maximal ill-formed subpart (which holds a lead byte
// and continuation bytes only), so every U+FFFD falls inside the line it would fall in anyway,
// and a line feed or a carriage return is the same byte before and after decoding.
std::string decoded(const std::string& line) { return decode_diagnostic_text(line); }

}  // namespace

// Every line passes here until one is found, so the tests are on the line's start, with a search
// inside only for the rare lines of ffmpeg's input and output (6.1 and later: "[in#0 @ ...]
// Error opening input: No such file or directory", "[out#0/null @ ...] Output file does not
// contain any stream"). Earlier releases start such lines with the input's name or the error.
void LineTail::look_for_decisive(std::string_view line) {
  bool decisive = false;
  if (line.starts_with("[")) {
    decisive = line.starts_with("[loudnorm") || line.starts_with("[Parsed_loudnorm") ||
               ((line.starts_with("[in#") || line.starts_with("[out#")) &&
                (line.find("rror") != std::string_view::npos ||
                 line.find("does not contain any stream") != std::string_view::npos));
  } else {
    decisive = names_input(line, input_name_) || line.starts_with("Error ") ||
               line.starts_with("Output file #");
  }
  if (!decisive) return;
  decisive_ = line.substr(0, decisive_size);
  found_decisive_ = true;
}

// What every line is read for, once, as it ends.
void LineTail::read_line(std::string_view line) {
  if (!input_.done()) input_.read_line(line);
  if (reads_tracks_) tracks_.read_line(line);
  if (!found_decisive_) look_for_decisive(line);
  if (is_decoding_error(line)) {
    if (decoding_errors_ == 0) {
      // A stats state may share the line: the piece that holds the error is kept.
      first_decoding_error_ = last_redrawn_piece(line, [](std::string_view piece) {
                                return is_decoding_error(piece);
                              }).substr(0, decisive_size);
    }
    ++decoding_errors_;
  }
}

void LineTail::feed(std::string_view piece) {
  if (piece.empty()) return;
  PieceLines lines;
  std::size_t start = 0;
  for (;;) {
    const void* found = std::memchr(piece.data() + start, '\n', piece.size() - start);
    if (found == nullptr) break;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - piece.data());
    std::string_view line = piece.substr(start, end - start);
    if (lines.lines.empty() && !partial_.empty()) {
      // The line began in an earlier piece.
      partial_.append(line);
      line = partial_;
      lines.first_is_partial = true;
    }
    line = without_carriage_return(line);
    read_line(line);
    if (line == "}") lines.closing = lines.lines.size();
    lines.lines.push_back(line);
    start = end + 1;
  }
  keep(lines);
  if (lines.first_is_partial) {
    partial_.clear();
    if (partial_.capacity() > reused_capacity) partial_ = std::string();
  }
  partial_.append(piece.substr(start));
}

DiagnosticTail LineTail::finish() {
  // The piece after the last line feed is a line when it is not empty.
  if (!partial_.empty()) {
    PieceLines last;
    last.first_is_partial = true;
    last.lines.push_back(without_carriage_return(partial_));
    read_line(last.lines.front());
    if (last.lines.front() == "}") last.closing = 0;
    keep(last);
  }

  DiagnosticTail tail;
  tail.input = input_.finish();
  tail.track_reports = tracks_.finish();
  tail.track_meters = tracks_.finish_meters();
  tail.decoding_errors = decoding_errors_;
  tail.first_decoding_error = decoded(first_decoding_error_);
  tail.decisive_line = decoded(decisive_);
  tail.has_closing_line = has_closing_line_;
  tail.line_count = line_count_;
  if (has_closing_line_) {
    for (std::size_t slot = 0; slot < report_count_; ++slot) {
      tail.report_lines.push_back(decoded(*report_[slot]));
    }
    tail.lines_before_report = lines_before_report_;
  } else {
    for (std::size_t back = recent_.size(); back > 0; --back) {
      tail.report_lines.push_back(decoded(*recent_.newest(back - 1)));
    }
    tail.lines_before_report = line_count_ - recent_.size();
  }
  for (std::size_t back = shown_.size(); back > 0; --back) {
    tail.last_lines.push_back(decoded(*shown_.newest(back - 1)));
  }
  *this = LineTail(std::move(input_name_), reads_tracks_);
  return tail;
}

// Copies the few lines of a piece that are kept: the lines that end at the piece's last "}" line,
// the last lines of the piece, and its last lines that are not blank.
void LineTail::keep(PieceLines& piece) {
  const std::size_t count = piece.lines.size();
  if (count == 0) return;
  const std::uint64_t before = line_count_;
  line_count_ += count;

  // 1. A "}" line in this piece is the last one so far: the report is the 12 lines that end
  //    there, the older of them from the last lines of earlier pieces (read before step 2 adds
  //    this piece's lines to them).
  if (piece.closing != none) {
    const std::size_t from_piece = std::min(piece.closing + 1, report_size);
    const std::size_t from_earlier = std::min(report_size - from_piece, recent_.size());
    std::size_t slot = 0;
    for (std::size_t back = from_earlier; back > 0; --back) {
      report_[slot++] = recent_.newest(back - 1);
    }
    for (std::size_t index = piece.closing + 1 - from_piece; index <= piece.closing; ++index) {
      report_[slot++] = kept(piece, index);
    }
    report_count_ = slot;
    for (; slot < report_size; ++slot) report_[slot].reset();
    lines_before_report_ = before + piece.closing + 1 - report_count_;
    has_closing_line_ = true;
  }

  // 2. The last lines, whatever they hold.
  for (std::size_t index = count - std::min(count, report_size); index < count; ++index) {
    recent_.push(kept(piece, index));
  }

  // 3. The last lines that are not blank, looked for from the end of the piece.
  std::size_t first = count;
  for (std::size_t found = 0; first > 0 && found < shown_size;) {
    if (!is_blank_line(piece.lines[--first])) ++found;
  }
  for (std::size_t index = first; index < count; ++index) {
    if (!is_blank_line(piece.lines[index])) shown_.push(kept(piece, index));
  }
}

LineTail::Line LineTail::kept(PieceLines& piece, std::size_t index) {
  for (const auto& [made_index, line] : piece.made) {
    if (made_index == index) return line;
  }
  Line line;
  if (index == 0 && piece.first_is_partial) {
    // A line that grew over several pieces is taken over rather than copied: a very long line
    // is then held once.
    partial_.resize(piece.lines[0].size());
    line = std::make_shared<const std::string>(std::move(partial_));
    partial_ = std::string();
    piece.first_is_partial = false;
  } else {
    line = std::make_shared<const std::string>(piece.lines[index]);
  }
  piece.lines[index] = *line;
  piece.made.emplace_back(index, line);
  return line;
}

}  // namespace gainscout
