#include "measure/track_reports.hpp"

#include "measure/ffmpeg_lines.hpp"
#include "measure/ffmpeg_output.hpp"
#include "measure/first_pass.hpp"
#include "text/diagnostic_text.hpp"

namespace gainscout {
namespace {

constexpr std::string_view instance_prefix = "[loudnorm@track";

}  // namespace

std::vector<std::string> track_analysis_arguments(const std::string& input,
                                                  const Targets& targets) {
  // "0:a?": without audio, ffmpeg goes on to say that the output has no stream, as the note
  // for gainscout's own pass expects. A map that matches nothing leaves ffmpeg to pick streams
  // itself, so the other kinds are switched off.
  std::vector<std::string> arguments{"-i",  input, "-hide_banner", "-vn",
                                     "-sn", "-dn", "-map",         "0:a?"};
  const std::string filter = compose_first_pass_filter(targets);
  // compose_first_pass_filter begins "loudnorm=": the instance's name goes before the "=".
  const std::string options = filter.substr(filter.find('='));
  arguments.reserve(arguments.size() + 2 * max_tracks + 3);
  for (std::size_t track = 0; track < max_tracks; ++track) {
    arguments.push_back("-filter:a:" + std::to_string(track));
    arguments.push_back("loudnorm@track" + std::to_string(track) + options);
  }
  for (const char* word : {"-f", "null", "-"}) arguments.emplace_back(word);
  return arguments;
}

void TrackReportReader::read_line(std::string_view line) {
  // ffmpeg's stats line, written by another thread than the filters' (7.x), may come before the
  // instance's line without a line end of its own.
  const std::string_view head = last_redrawn_piece(line, [](std::string_view) { return true; });
  if (head.starts_with(instance_prefix)) {
    line = head;
    // "[loudnorm@track12 @ 0x55e3eb311dc0] ": the track's number, then the instance's address.
    std::string_view rest = line.substr(instance_prefix.size());
    std::size_t track = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9') {
      track = track * 10 + static_cast<std::size_t>(rest[digits] - '0');
      ++digits;
    }
    open_ = max_tracks;
    if (digits == 0 || track >= max_tracks || !rest.substr(digits).starts_with(" @ ")) return;
    if (reports_.size() <= track) {
      reports_.resize(track + 1);
      line_counts_.resize(track + 1);
    }
    reports_[track].clear();
    line_counts_[track] = 0;
    open_ = track;
    return;
  }
  if (open_ == max_tracks) return;
  std::string& report = reports_[open_];
  if (line_counts_[open_] > 0) report += '\n';
  report.append(line.substr(0, max_line));
  ++line_counts_[open_];
  // The report ends at its "}" line; a report that runs longer is no report and fails to read.
  if (line == "}" || line_counts_[open_] == DiagnosticTail::report_size) open_ = max_tracks;
}

std::vector<std::string> TrackReportReader::finish() {
  std::vector<std::string> reports = std::move(reports_);
  for (std::string& report : reports) report = decode_diagnostic_text(report);
  *this = TrackReportReader();
  return reports;
}

}  // namespace gainscout
