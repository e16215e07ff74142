#include "measure/progress.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace gainscout {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a field "name=value" that starts the text or follows a space; ffmpeg pads some
// values on the left ("speed= 109x").
std::optional<std::string_view> field(std::string_view state, std::string_view name) {
  for (std::size_t at = state.find(name); at != std::string_view::npos;
       at = state.find(name, at + 1)) {
    if (at != 0 && state[at - 1] != ' ') continue;
    std::string_view value = state.substr(at + name.size());
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    return value.substr(0, value.find(' '));
  }
  return std::nullopt;
}

// "01:27:05.20", "-00:00:00.02": hours, minutes and seconds with a fraction.
std::optional<double> read_clock(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  double parts[3] = {};
  for (int part = 0; part < 3; ++part) {
    std::size_t length = 0;
    while (length < text.size() && (is_digit(text[length]) || (part == 2 && text[length] == '.'))) {
      ++length;
    }
    if (length == 0) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, parts[part]);
    if (error != std::errc() || end != text.data() + length) return std::nullopt;
    text.remove_prefix(length);
    if (part < 2) {
      if (text.empty() || text.front() != ':') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  const double seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  return negative ? -seconds : seconds;
}

std::optional<double> read_speed(std::string_view text) {
  if (text.empty() || text.back() != 'x') return std::nullopt;
  text.remove_suffix(1);
  double speed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), speed);
  if (error != std::errc() || end != text.data() + text.size() || !(speed > 0)) {
    return std::nullopt;
  }
  return speed;
}

std::string two_digits(std::int64_t value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// "00:00:50": whole seconds, as a clock shows them.
std::string clock_text(double seconds) {
  const auto whole = static_cast<std::int64_t>(std::max(0.0, std::min(seconds, 3.6e8)));
  const std::int64_t hours = whole / 3600;
  std::string text = hours < 10 ? two_digits(hours) : std::to_string(hours);
  text += ':';
  text += two_digits(whole / 60 % 60);
  text += ':';
  text += two_digits(whole % 60);
  return text;
}

// "17.3x", "109x", "0.8x"
std::string speed_text(double speed) {
  char text[32];
  const auto result =
      speed < 100
          ? std::to_chars(text, text + sizeof text, speed, std::chars_format::fixed, 1)
          : std::to_chars(text, text + sizeof text, std::round(speed), std::chars_format::fixed, 0);
  return std::string(text, result.ptr) + "x";
}

// "4 s left", "2 min 5 s left", "1 h 3 min left"
std::string left_text(double seconds) {
  const auto whole = std::llround(std::max(0.0, std::min(seconds, 3.6e8)));
  if (whole < 60) return std::to_string(whole) + " s left";
  if (whole < 3600) {
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s left";
  }
  return std::to_string(whole / 3600) + " h " + std::to_string(whole / 60 % 60) + " min left";
}

constexpr std::size_t bar_cells = 20;

// How far back from its end a piece is searched for a stats state: past the report that 5.1
// writes after its last one, and no further, so that a long piece costs no more than a short one.
constexpr std::size_t look_back = 4096;

}  // namespace

std::optional<Stats> read_stats(std::string_view state) {
  const std::optional<std::string_view> time = field(state, "time=");
  if (!time) return std::nullopt;
  Stats stats;
  stats.time = read_clock(*time);
  if (const std::optional<std::string_view> speed = field(state, "speed=")) {
    stats.speed = read_speed(*speed);
  }
  return stats;
}

bool StatsReader::take(std::string_view state) {
  const std::optional<Stats> stats = read_stats(state);
  if (stats) latest_ = *stats;
  return stats.has_value();
}

bool StatsReader::feed(std::string_view piece) {
  bool ended = false;
  const std::size_t last = piece.find_last_of("\r\n");
  if (last != std::string_view::npos) {
    // The states that end in this piece, newest first, until one is a stats state: ffmpeg ends
    // its last state with a line feed, and on Windows every line with CR LF, and 5.1 writes its
    // report after it. The oldest may have begun in an earlier piece. A text longer than a state
    // can be is not looked into.
    std::size_t end = last;
    const std::size_t oldest = last > look_back ? last - look_back : 0;
    while (!ended && end >= oldest) {
      const std::size_t floor = end > max_state ? end - max_state : 0;
      std::size_t start = end;
      while (start > floor && piece[start - 1] != '\r' && piece[start - 1] != '\n') --start;
      if (start > 0 && (piece[start - 1] == '\r' || piece[start - 1] == '\n')) {
        ended = take(piece.substr(start, end - start));
        // The piece's first byte ends the state that began in an earlier piece: that one is
        // looked at next, as the branch below, with nothing of this piece in it.
        end = start - 1;
        continue;
      }
      if (start == 0 && !too_long_ && held_.size() + end <= max_state) {
        held_.append(piece.substr(0, end));
        ended = take(held_);
      }
      break;
    }
    held_.clear();
    too_long_ = false;
    piece.remove_prefix(last + 1);
  }
  // What follows the last line end or carriage return may be the start of the next state.
  if (!too_long_) {
    if (held_.size() + piece.size() > max_state) {
      held_.clear();
      too_long_ = true;
    } else {
      held_.append(piece);
    }
  }
  return ended;
}

std::string render_progress(std::optional<double> time, std::optional<double> duration,
                            std::optional<double> speed, std::size_t width) {
  if (width == 0) width = 80;
  const double reached = std::max(0.0, time.value_or(0.0));
  std::string head = "analysing ";
  std::string bar;
  std::string tail;
  if (duration && *duration > 0) {
    const double fraction = std::min(1.0, reached / *duration);
    const auto percent = static_cast<int>(std::floor(fraction * 100));
    const std::string number = std::to_string(percent);
    head.append(3 - number.size(), ' ');
    head += number;
    head += "% ";
    const auto filled = static_cast<std::size_t>(std::floor(fraction * bar_cells));
    bar += '[';
    bar.append(filled, '#');
    bar.append(bar_cells - filled, ' ');
    bar += "] ";
    tail = clock_text(reached) + " / " + clock_text(*duration);
    if (speed) {
      tail += "  " + speed_text(*speed);
      tail += "  " + left_text((*duration - std::min(reached, *duration)) / *speed);
    }
  } else {
    head += ' ';
    tail = clock_text(reached);
    if (speed) tail += "  " + speed_text(*speed);
  }
  const std::size_t room = width - 1;
  std::string line = head + bar + tail;
  if (line.size() > room) line = head + tail;
  if (line.size() > room) line.resize(room);
  return line;
}

ProgressMeter::ProgressMeter(Clock::time_point start, std::size_t width, std::string erase,
                             Write write)
    : start_(start), width_(width), erase_(std::move(erase)), write_(std::move(write)) {}

void ProgressMeter::update(Clock::time_point now, const Stats& stats,
                           std::optional<double> duration) {
  if (now - start_ < delay) return;
  if (drawn_ && now - last_draw_ < interval) return;
  write_(erase_ + render_progress(stats.time, duration, stats.speed, width_));
  drawn_ = true;
  last_draw_ = now;
}

void ProgressMeter::erase() {
  if (!drawn_) return;
  drawn_ = false;
  write_(erase_);
}

}  // namespace gainscout
