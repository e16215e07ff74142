#include "report/failure_note.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

#include "measure/ffmpeg_lines.hpp"
#include "text/quoted_text.hpp"
#include "values/target_names.hpp"

namespace gainscout {
namespace {

// What ffmpeg says when it cannot open the input, and what that means to the user.
struct OpenFailure {
  std::string_view reason;
  std::string_view meaning;
};

constexpr std::array<OpenFailure, 4> open_failures{{
    {"No such file or directory", "does not exist: check its name and the folder it is in"},
    {"Is a directory", "is a folder: gainscout measures one file at a time"},
    {"Permission denied",
     "cannot be read: check that it is a file, not a folder (Windows reports a folder so), and "
     "that you may read it"},
    {"Invalid data found when processing input",
     "is not media that ffmpeg can read: check that it is an audio or video file, and whole"},
}};

constexpr std::string_view not_media_meaning = open_failures[3].meaning;

// The reason of a failure to open the input, from ffmpeg's decisive line: "<input>: <reason>"
// up to 5.1, "[in#0 @ ...] Error opening input: <reason>" from 6.1 on.
const OpenFailure* open_failure(std::string_view input, std::string_view line) {
  if (!names_input(line, input) && line.find("Error opening input") == std::string_view::npos) {
    return nullptr;
  }
  for (const OpenFailure& failure : open_failures) {
    if (line.ends_with(failure.reason)) return &failure;
  }
  return nullptr;
}

// Whether ffmpeg took the input for a format by a weak guess ("Format mp3 detected only with low
// score of 1, misdetection possible!") and then failed on it: a text file named ".mp3".
bool misdetected(std::string_view input, const DiagnosticTail& tail) {
  if (!names_input(tail.decisive_line, input) && !tail.decisive_line.empty()) return false;
  return std::any_of(tail.last_lines.begin(), tail.last_lines.end(), [](const std::string& line) {
    return line.find("misdetection possible") != std::string::npos;
  });
}

std::string counted(std::size_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

// "(it has 1 video stream)", "(it has 1 video stream and 2 other streams)", "(it has none)"
std::string other_streams(const InputRecord& record) {
  std::vector<std::string> parts;
  if (record.video_count > 0) parts.push_back(counted(record.video_count, "video stream"));
  if (record.other_count > 0) parts.push_back(counted(record.other_count, "other stream"));
  if (parts.empty()) return "no stream of any kind";
  return parts.size() == 1 ? parts[0] : parts[0] + " and " + parts[1];
}

// loudnorm's "Value 10.000000 for parameter 'I' out of range [-70 - -5]": the option and the
// range, from 4.1 to 7.1 alike.
struct Rejection {
  std::string_view parameter;
  std::string_view min;
  std::string_view max;
};

bool read_rejection(std::string_view line, Rejection& rejection) {
  constexpr std::string_view parameter = "for parameter '";
  constexpr std::string_view range = "' out of range [";
  const std::size_t name = line.find(parameter);
  if (name == std::string_view::npos) return false;
  const std::size_t name_end = line.find(range, name);
  if (name_end == std::string_view::npos || !line.ends_with("]")) return false;
  rejection.parameter = line.substr(name + parameter.size(), name_end - name - parameter.size());
  const std::string_view bounds =
      line.substr(name_end + range.size(), line.size() - 1 - name_end - range.size());
  const std::size_t dash = bounds.find(" - ");
  if (dash == std::string_view::npos) return false;
  rejection.min = bounds.substr(0, dash);
  rejection.max = bounds.substr(dash + 3);
  return true;
}

std::string rejection_note(const Rejection& rejection, const Targets& targets) {
  // ffmpeg's line names the option as the first pass set it.
  for (const TargetName& target : target_names) {
    if (target.first_pass_parameter != rejection.parameter) continue;
    std::string given;
    format_target(targets.*target.value, given);
    return "note: loudnorm takes " + std::string(target.display) + " from " +
           std::string(rejection.min) + " to " + std::string(rejection.max) + ", not " + given +
           ": give " + target.spellings() + " a value in that range\n";
  }
  return {};
}

}  // namespace

bool opened_as_no_media(std::string_view input, const DiagnosticTail& tail) {
  if (tail.input.described) return false;
  const OpenFailure* failure = open_failure(input, tail.decisive_line);
  return failure == &open_failures[3] || (failure == nullptr && misdetected(input, tail));
}

namespace {

// The words that name the cause, from what the tail kept.
std::string cause_notes(std::string_view input, const Targets& targets,
                        const DiagnosticTail& tail) {
  const std::string& line = tail.decisive_line;
  if (misdetected(input, tail) && open_failure(input, line) == nullptr) {
    return "note: the input " + shown_name(input) + " " + std::string(not_media_meaning) +
           " (ffmpeg took it for a format by a guess that it could not read)\n";
  }
  if (const OpenFailure* failure = open_failure(input, line)) {
    return "note: the input " + shown_name(input) + " " + std::string(failure->meaning) +
           " (ffmpeg: " + std::string(failure->reason) + ")\n";
  }
  if (line.find("does not contain any stream") != std::string::npos && tail.input.described &&
      tail.input.audio_count == 0) {
    return "note: the input " + shown_name(input) + " has no audio stream to measure (it has " +
           other_streams(tail.input) + ")\n";
  }
  Rejection rejection;
  if (read_rejection(line, rejection)) return rejection_note(rejection, targets);
  return {};
}

// A progress line that ffmpeg rewrote in place holds every state joined by carriage returns:
// only the last one that is not blank was on the screen.
std::string_view last_segment(std::string_view line) {
  return last_redrawn_piece(line, [](std::string_view piece) {
    return piece.find_first_not_of(" \t") != std::string_view::npos;
  });
}

}  // namespace

std::string no_report_note(std::string_view input, const Targets& targets,
                           const DiagnosticTail& tail, bool first_line_quotes_last, Quoting quote) {
  std::string note = cause_notes(input, targets, tail);
  switch (tail.said()) {
    case DiagnosticTail::Said::Nothing:
      return note + "note: ffmpeg printed no loudness report, and no other output either\n";
    case DiagnosticTail::Said::OnlyBlankLines:
      return note + "note: ffmpeg printed no loudness report, only blank lines\n";
    case DiagnosticTail::Said::Lines: break;
  }
  std::vector<std::string_view> shown;
  const auto show = [&](std::string_view line) {
    line = last_segment(line);
    for (std::string_view earlier : shown) {
      if (earlier == line) return;
    }
    shown.push_back(line);
  };
  const std::string& quoted_last = tail.last_lines.back();
  if (!tail.decisive_line.empty() &&
      !(first_line_quotes_last && tail.decisive_line == quoted_last)) {
    show(tail.decisive_line);
  }
  const std::size_t count = tail.last_lines.size() - (first_line_quotes_last ? 1 : 0);
  for (std::size_t index = 0; index < count; ++index) {
    if (tail.last_lines[index] != tail.decisive_line) show(tail.last_lines[index]);
  }
  if (shown.empty()) return note;
  note += tail.decisive_line.empty() || shown.front() != last_segment(tail.decisive_line)
              ? "note: ffmpeg printed no loudness report; its output ended with:\n"
              : "note: ffmpeg printed no loudness report; the line that says why, then how its "
                "output ended:\n";
  for (std::string_view line : shown) {
    note += "    ";
    note += quote(line);
    note += '\n';
  }
  return note;
}

std::string ffmpeg_status(int code) {
  std::string text = std::to_string(code);
  const int error = code < 0 ? -code : code > 128 && code < 256 ? 256 - code : 0;
  if (error >= 2 && error < 128) {
    text += " (ffmpeg's error " + std::to_string(error) + ": " +
            std::generic_category().message(error) + ")";
  }
  return text;
}

std::string no_audio_reason(const InputRecord& record) {
  return "it has no audio track (it has " + other_streams(record) + ")";
}

std::string target_note(const TargetName& target, std::string_view word) {
  std::string note = "note: " + target.spellings() + " takes a number such as " +
                     std::string(target.examples) + ", not " + quoted(word);
  // The special words are taken in one spelling only, which a user may not guess.
  std::string_view bare = word;
  if (bare.starts_with("+") || bare.starts_with("-")) bare.remove_prefix(1);
  std::string lower(bare);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "inf" || lower == "infinity") note += " (infinity is written inf)";
  if (lower == "nan") note += " (not a number is written NaN)";
  return note + "\n";
}

}  // namespace gainscout
