#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/input_record.hpp"
#include "measure/track_reports.hpp"

namespace gainscout {

// Reads a text that arrives in pieces of any size and keeps only what DiagnosticTail holds, so
// that its memory does not grow with the text: the lines that end at the last "}" line seen so
// far, the last lines, and counts. A line is held only while it is one of those (a very long
// line costs its own length once, however many of them it belongs to) or while it has not
// ended yet. Nothing is decoded until finish, and then only the lines that are kept.
class LineTail {
 public:
  static constexpr std::size_t report_size = DiagnosticTail::report_size;
  static constexpr std::size_t shown_size = 8;
  static constexpr std::size_t decisive_size = 4096;

  // `input` is the input as ffmpeg was given it, by which its own lines name it. With
  // `track_reports`, the reports of an analysis of every track are read as well.
  explicit LineTail(std::string input = {}, bool track_reports = false)
      : input_name_(std::move(input)), reads_tracks_(track_reports) {}

  // Takes the next piece of the text. Allocates only for lines that are kept.
  void feed(std::string_view piece);

  // The input's duration, once the Duration line has passed.
  std::optional<double> duration() const noexcept { return input_.record().duration; }

  // Ends the text (what follows the last line feed is a line when it is not empty) and returns
  // what was kept. The tail is then empty again.
  DiagnosticTail finish();

 private:
  // A kept line, shared by the places that keep it.
  using Line = std::shared_ptr<const std::string>;

  // The last lines pushed, at most N.
  template <std::size_t N>
  class Ring {
   public:
    void push(Line line) {
      slots_[next_] = std::move(line);
      next_ = (next_ + 1) % N;
      if (size_ < N) ++size_;
    }
    std::size_t size() const noexcept { return size_; }
    // 0 is the newest.
    const Line& newest(std::size_t back) const noexcept {
      return slots_[(next_ + N - 1 - back) % N];
    }

   private:
    std::array<Line, N> slots_{};
    std::size_t next_ = 0;
    std::size_t size_ = 0;
  };

  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // The lines that end in one piece: views into it (the first into partial_ when the line began
  // in an earlier piece) until keep() has copied the few that are kept. Lives for one call.
  struct PieceLines {
    std::vector<std::string_view> lines;
    bool first_is_partial = false;  // whether lines[0] is partial_ and not yet taken
    std::size_t closing = none;     // the last "}" line among them
    std::vector<std::pair<std::size_t, Line>> made;  // those made into kept lines
  };

  void keep(PieceLines& piece);
  Line kept(PieceLines& piece, std::size_t index);

  void look_for_decisive(std::string_view line);
  void read_line(std::string_view line);

  std::string input_name_;
  std::string decisive_;  // undecoded
  bool found_decisive_ = false;
  std::string partial_;  // the start of a line whose line feed has not come yet
  InputRecordReader input_;
  bool reads_tracks_ = false;
  std::uint64_t decoding_errors_ = 0;
  std::string first_decoding_error_;  // undecoded
  TrackReportReader tracks_;
  Ring<report_size> recent_;
  Ring<shown_size> shown_;
  std::array<Line, report_size> report_{};
  std::size_t report_count_ = 0;
  std::uint64_t lines_before_report_ = 0;
  bool has_closing_line_ = false;
  std::uint64_t line_count_ = 0;
};

}  // namespace gainscout
