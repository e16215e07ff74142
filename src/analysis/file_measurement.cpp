#include "analysis/file_measurement.hpp"

#include <algorithm>
#include <utility>

#include "report/failure_note.hpp"
#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"
#include "text/quoted_text.hpp"

namespace gainscout {
namespace {

// The failures are raised where they happen, so that the report names that place, and caught
// once, below.

// gainscout's reading of the analysis: the report cut from the tail and read as a Loudness, or
// the failure as gainscout reports it, ffmpeg's lines quoted by `quote`.
Loudness read_report(const RunSettings& settings, const DiagnosticTail& tail,
                     Quoting quote = quoted, SourceLocation location = SourceLocation::current()) {
  auto report = cut_report_text(tail, quote);
  if (!report) {
    throw FatalError::plain(report.error().message, location)
        .with_details(no_report_note(settings.input, settings.targets, tail, true, quote));
  }
  auto loudness = parse_loudness(report.value());
  if (!loudness) {
    // Without a "}" line the last lines were read and failed: ffmpeg printed no report. A report
    // that is there and malformed is shown as it is.
    throw FatalError::generic(loudness.error().display(), location)
        .with_details(tail.has_closing_line
                          ? std::string()
                          : no_report_note(settings.input, settings.targets, tail, false, quote));
  }
  return std::move(loudness.value());
}

Expected<TracksMeasurement, TracksFailure> measure_all(const RunSettings& settings,
                                                       PassHooks hooks) {
  hooks.all_tracks = true;
  DiagnosticTail tail;
  try {
    tail = run_measurement_pass(settings, hooks);
  } catch (FatalError& error) {
    return TracksFailure{std::move(error), false, {}};
  }
  const bool any_report = std::any_of(tail.track_reports.begin(), tail.track_reports.end(),
                                      [](const std::string& report) { return !report.empty(); });
  const bool any_figure =
      std::any_of(tail.track_meters.begin(), tail.track_meters.end(),
                  [](const TrackMeter& meter) { return meter != TrackMeter{}; });
  if (!any_report && !any_figure) {
    // No track reported: the failure is gainscout's own, or else a report of no instance of ours.
    const bool no_audio = tail.input.described && tail.input.audio_count == 0;
    try {
      // A folder's notes are for people: ffmpeg's lines as it said them.
      (void)read_report(settings, tail, quoted_as_said);
      throw FatalError::generic("the report holds no track's values");
    } catch (FatalError& error) {
      const bool no_media = opened_as_no_media(settings.input, tail);
      return TracksFailure{std::move(error), no_audio, std::move(tail.input), no_media};
    }
  }
  if (tail.exit_status != 0) {
    // Figures of a pass that stopped on the way cover only a part of the input.
    std::string said;
    for (const std::string& line : tail.last_lines) said += "    " + quoted_as_said(line) + "\n";
    return TracksFailure{
        FatalError::plain("ffmpeg stopped before the end of the input (status " +
                          std::to_string(tail.exit_status) + "), so its figures cover a part of it")
            .with_details(said.empty() ? said : "note: ffmpeg's output ended with:\n" + said),
        false, std::move(tail.input)};
  }
  TracksMeasurement measurement;
  // With chosen tracks, the output of the analysis holds those alone, by their place in the list.
  measurement.tracks.resize(hooks.analysis.only.empty() ? tail.input.audio.size()
                                                        : hooks.analysis.only.size());
  for (std::size_t track = 0; track < measurement.tracks.size(); ++track) {
    TrackMeasurement& result = measurement.tracks[track];
    if (track < tail.track_meters.size()) result.meter = tail.track_meters[track];
    if (!hooks.analysis.loudnorm) continue;
    if (track >= tail.track_reports.size() || tail.track_reports[track].empty()) {
      result.failure = "loudnorm printed no report for it";
      continue;
    }
    auto loudness = parse_loudness(tail.track_reports[track]);
    if (!loudness) {
      result.failure = "loudnorm's report does not read: " + loudness.error().display();
      continue;
    }
    result.causes = predict_linearity(settings.targets, loudness.value());
    result.loudness = std::move(loudness.value());
  }
  measurement.input = std::move(tail.input);
  measurement.decoding_errors = tail.decoding_errors;
  measurement.first_decoding_error = std::move(tail.first_decoding_error);
  return measurement;
}

Measurement measure(const RunSettings& settings, const PassHooks& hooks) {
  DiagnosticTail tail = run_measurement_pass(settings, hooks);
  Loudness loudness = read_report(settings, tail);
  Measurement measurement;
  measurement.loudness = std::move(loudness);
  measurement.input = std::move(tail.input);
  measurement.causes = predict_linearity(settings.targets, measurement.loudness);
  measurement.decoding_errors = tail.decoding_errors;
  measurement.first_decoding_error = std::move(tail.first_decoding_error);
  return measurement;
}

}  // namespace

Expected<Measurement, FatalError> measure_file(const RunSettings& settings,
                                               const PassHooks& hooks) {
  try {
    return measure(settings, hooks);
  } catch (FatalError& error) {
    return std::move(error);
  }
}

Expected<TracksMeasurement, TracksFailure> measure_tracks(const RunSettings& settings,
                                                          PassHooks hooks) {
  return measure_all(settings, std::move(hooks));
}

}  // namespace gainscout
