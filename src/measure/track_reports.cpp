#include "measure/track_reports.hpp"

#include <charconv>
#include <optional>

#include "measure/ffmpeg_lines.hpp"
#include "measure/ffmpeg_output.hpp"
#include "measure/first_pass.hpp"
#include "text/ascii_case.hpp"
#include "text/diagnostic_text.hpp"

namespace gainscout {
namespace {

// "[loudnorm@track12 @ 0x55e3eb311dc0] rest": the kind of the instance, its track and what
// follows the bracket.
struct InstanceLine {
  std::string_view kind;
  std::size_t track = 0;
  std::string_view rest;
};

std::optional<InstanceLine> instance_line(std::string_view line) {
  constexpr std::string_view suffix = "@track";
  if (!line.starts_with('[')) return std::nullopt;
  const std::size_t at = line.find(suffix);
  if (at == std::string_view::npos || at > 16) return std::nullopt;
  InstanceLine instance{line.substr(1, at - 1), 0, {}};
  std::string_view rest = line.substr(at + suffix.size());
  std::size_t digits = 0;
  while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9') {
    instance.track = instance.track * 10 + static_cast<std::size_t>(rest[digits] - '0');
    ++digits;
  }
  if (digits == 0 || instance.track >= max_tracks) return std::nullopt;
  rest.remove_prefix(digits);
  if (!rest.starts_with(" @ ")) return std::nullopt;
  const std::size_t close = rest.find("] ");
  instance.rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 2);
  return instance;
}

// A number as the meter prints it ("-23.012", "-inf", "0.891"); none for anything else.
std::optional<double> meter_number(std::string_view text) {
  double value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string> track_analysis_arguments(const std::string& input, const Targets& targets,
                                                  const TrackAnalysis& analysis) {
  // "0:a?": without audio, ffmpeg goes on to say that the output has no stream, as the note
  // for gainscout's own pass expects. A map that matches nothing leaves ffmpeg to pick streams
  // itself, so the other kinds are switched off.
  std::vector<std::string> arguments{"-i", input, "-hide_banner", "-vn", "-sn", "-dn"};
  if (analysis.only.empty()) {
    arguments.insert(arguments.end(), {"-map", "0:a?"});
  } else {
    for (std::size_t track : analysis.only) {
      arguments.insert(arguments.end(), {"-map", "0:a:" + std::to_string(track)});
    }
  }
  const std::string filter = compose_first_pass_filter(targets);
  // compose_first_pass_filter begins "loudnorm=": the instance's name goes before the "=".
  const std::string options = filter.substr(filter.find('='));
  const std::size_t count = analysis.only.empty() ? max_tracks : analysis.only.size();
  arguments.reserve(arguments.size() + 2 * count + 3);
  for (std::size_t track = 0; track < count; ++track) {
    const std::string name = "@track" + std::to_string(track);
    std::string filters;
    if (analysis.meter) {
      filters = "ebur128" + name + "=peak=true:metadata=1" +
                (analysis.dual_mono ? ":dualmono=true" : "") + ",ametadata" + name + "=mode=print";
    }
    if (analysis.loudnorm) {
      // loudnorm takes 192 kHz alone: resampled after the meter, so that the meter measures
      // the track at its own rate, as it measures the output.
      if (!filters.empty()) filters += ",aresample=192000,";
      filters += "loudnorm" + name + options;
      if (analysis.dual_mono) filters += ":dual_mono=true";
    }
    arguments.push_back("-filter:a:" + std::to_string(track));
    arguments.push_back(std::move(filters));
  }
  for (const char* word : {"-f", "null", "-"}) arguments.emplace_back(word);
  return arguments;
}

TrackMeter& TrackReportReader::meter(std::size_t track) {
  if (meters_.size() <= track) meters_.resize(track + 1);
  return meters_[track];
}

void TrackReportReader::read_meter_line(std::size_t track, std::string_view text) {
  constexpr std::string_view prefix = "lavfi.r128.";
  if (!text.starts_with(prefix)) return;
  text.remove_prefix(prefix.size());
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = text.substr(0, equals);
  const std::optional<double> value = meter_number(text.substr(equals + 1));
  if (!value) return;
  TrackMeter& figures = meter(track);
  if (key == "M") {
    // The meter's absolute gate; the first blocks, before 400 ms are filled, print -120.7.
    ++figures.frames;
    if (*value >= -70) {
      figures.blocks.push_back(*value);
      if (figures.frames <= TrackMeter::opening_seconds * 10) ++figures.opening_blocks;
    }
  } else if (key == "S") {
    if (!figures.max_short_term || *value > *figures.max_short_term)
      figures.max_short_term = *value;
  } else if (key == "I") {
    figures.i = *value;
  } else if (key == "LRA") {
    figures.lra = *value;
  } else if (key.starts_with("true_peaks_ch")) {
    // The peaks are the highest so far, channel by channel: each block's are the whole track's
    // until then. The first channel of a block starts the block's highest.
    if (key == "true_peaks_ch0" || !figures.true_peak || *value > *figures.true_peak) {
      figures.true_peak = *value;
    }
    if (figures.frames <= TrackMeter::opening_seconds * 10)
      figures.opening_peak = figures.true_peak;
  }
}

void TrackReportReader::read_summary_line(std::string_view line) {
  using enum SummaryPart;
  const std::string_view text = trimmed(line);
  const bool owned = summary_part_ == loudness || summary_part_ == peaks;
  if (summary_part_ == peaks || summary_part_ == unowned_peaks) {
    // "Peak:  -1.2 dBFS", perhaps with another track's text run on after it.
    const std::size_t unit = text.find(" dBFS");
    if (text.empty()) return;
    if (!text.starts_with("Peak:") || unit == std::string_view::npos) {
      summary_part_ = none;
      return;
    }
    if (const std::optional<double> peak = meter_number(trimmed(text.substr(5, unit - 5)))) {
      if (owned) {
        meter(summary_).summary_peak_db = *peak;
      } else if (unowned_peaks_.size() < max_tracks) {
        unowned_peaks_.push_back(*peak);
      }
    }
    // What follows without an instance name may be another track's summary.
    summary_part_ = unowned;
    return;
  }
  if (text == "True peak:") {
    summary_part_ = owned ? peaks : unowned_peaks;
  } else if (text.ends_with("Summary:")) {
    // Another track's summary run onto the last line of this one: its peaks come later, under
    // this track's name, and what follows here is the other's.
    summary_part_ = unowned;
  } else if (!text.empty() && text != "Integrated loudness:" && text != "Loudness range:") {
    // "I: -23.0 LUFS", "LRA: 4.1 LU"; anything else after the figure is another's text.
    const std::size_t colon = text.find(':');
    const std::size_t unit = text.rfind(' ');
    const bool figure = colon != std::string_view::npos && unit != std::string_view::npos &&
                        unit > colon && (text.ends_with(" LUFS") || text.ends_with(" LU")) &&
                        meter_number(trimmed(text.substr(colon + 1, unit - colon - 1)));
    if (!figure) summary_part_ = none;
  }
}

void TrackReportReader::read_line(std::string_view line) {
  // ffmpeg's stats line, written by another thread than the filters' (7.x), may come before the
  // instance's line without a line end of its own.
  const std::string_view head = last_redrawn_piece(line, [](std::string_view) { return true; });
  if (const std::optional<InstanceLine> instance = instance_line(head)) {
    open_ = max_tracks;
    summary_part_ = SummaryPart::none;
    if (instance->kind == "ametadata") {
      read_meter_line(instance->track, instance->rest);
    } else if (instance->kind == "ebur128") {
      // The name alone begins the peaks part when something came between it and the loudness.
      const std::string_view rest = trimmed(instance->rest);
      if (rest == "Summary:" || rest.empty()) {
        summary_ = instance->track;
        summary_part_ = SummaryPart::loudness;
      }
    } else if (instance->kind == "loudnorm") {
      const std::size_t track = instance->track;
      if (reports_.size() <= track) {
        reports_.resize(track + 1);
        line_counts_.resize(track + 1);
      }
      reports_[track].clear();
      line_counts_[track] = 0;
      open_ = track;
    }
    return;
  }
  if (summary_part_ != SummaryPart::none) {
    read_summary_line(line);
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
  reports_.clear();
  line_counts_.clear();
  open_ = max_tracks;
  return reports;
}

std::vector<TrackMeter> TrackReportReader::finish_meters() {
  // A peak that no instance named is the one track's that has none, when only one has none.
  if (unowned_peaks_.size() == 1) {
    TrackMeter* without = nullptr;
    std::size_t count = 0;
    for (TrackMeter& track : meters_) {
      if (track.frames > 0 && !track.summary_peak_db) {
        without = &track;
        ++count;
      }
    }
    if (count == 1) without->summary_peak_db = unowned_peaks_.front();
  }
  std::vector<TrackMeter> meters = std::move(meters_);
  meters_.clear();
  unowned_peaks_.clear();
  summary_part_ = SummaryPart::none;
  return meters;
}

}  // namespace gainscout
