#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gainscout {

// What one of ffmpeg's stats lines says, "size=N/A time=00:01:27.20 bitrate=N/A speed=17.2x":
// the media time reached and the speed, each none when ffmpeg writes N/A. A negative time (the
// first frames of some inputs, "time=-00:00:00.02") is kept as it is.
struct Stats {
  std::optional<double> time;  // seconds
  std::optional<double> speed;

  bool operator==(const Stats&) const = default;
};

// Reads the stats line off ffmpeg's standard error as it arrives in pieces, for the progress
// display. ffmpeg redraws the line in place, ending each state with a carriage return (the last
// with a line feed); of each piece only its newest complete state is read, found from the end.
// Holds at most the state that began in an earlier piece, up to max_state bytes (a longer run of
// text is no stats line). Never allocates once the held state has reached that size.
class StatsReader {
 public:
  static constexpr std::size_t max_state = 256;

  // Takes the next piece; true when a stats state ended in it, which latest() then holds.
  bool feed(std::string_view piece);
  const Stats& latest() const noexcept { return latest_; }

 private:
  bool take(std::string_view state);

  std::string held_;       // the text since the last line end or carriage return
  bool too_long_ = false;  // that text is longer than max_state
  Stats latest_;
};

// Reads one state: the values after "time=" and "speed=", in any order among other fields.
// Nothing when the text has no "time=" field.
std::optional<Stats> read_stats(std::string_view state);

// The progress line, without a line end, cut to width - 1 columns so that the terminal never
// wraps it (80 columns when the width is not known, 0):
//   analysing  42% [########            ] 00:00:50 / 00:02:00  17.3x  4 s left
// Without a known duration, the media time and the speed only; without a speed, no time left.
// A time past the duration counts as 100%; a negative one as 0. Where the whole line does not
// fit, the bar goes first, then the line is cut.
std::string render_progress(std::optional<double> time, std::optional<double> duration,
                            std::optional<double> speed, std::size_t width);

// Draws the progress line on a terminal while the analysis runs: nothing before `delay` has
// passed since the start (a short file shows nothing at all), then at most one redraw per
// `interval`. erase() takes the line away, so that the terminal shows what it would without it;
// it is called before anything else is written and when the pass ends. The clock and the
// writing are given, so that all of it can be tested without a terminal.
class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;
  using Write = std::function<void(std::string_view)>;

  static constexpr std::chrono::milliseconds delay{1000};
  static constexpr std::chrono::milliseconds interval{250};

  // `erase` is the text that clears the line and puts the cursor at its start.
  ProgressMeter(Clock::time_point start, std::size_t width, std::string erase, Write write);
  ~ProgressMeter() { erase(); }
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // The latest stats and the input's duration, at `now`.
  void update(Clock::time_point now, const Stats& stats, std::optional<double> duration);
  void erase();
  bool drawn() const noexcept { return drawn_; }

 private:
  Clock::time_point start_;
  Clock::time_point last_draw_{};
  std::size_t width_;
  std::string erase_;
  Write write_;
  bool drawn_ = false;
};

}  // namespace gainscout
