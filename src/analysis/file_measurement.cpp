#include "analysis/file_measurement.hpp"

#include <utility>

#include "report/failure_note.hpp"
#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"

namespace gainscout {
namespace {

// The failures are raised where they happen, so that the report names that place, and caught
// once, here.
Measurement measure(const RunSettings& settings, const PassHooks& hooks) {
  DiagnosticTail tail = run_measurement_pass(settings, hooks);
  auto report = cut_report_text(tail);
  if (!report) {
    throw FatalError::plain(report.error().message)
        .with_details(no_report_note(settings.input, settings.targets, tail, true));
  }
  auto loudness = parse_loudness(report.value());
  if (!loudness) {
    // Without a "}" line the last lines were read and failed: ffmpeg printed no report. A report
    // that is there and malformed is shown as it is.
    throw FatalError::generic(loudness.error().display())
        .with_details(tail.has_closing_line
                          ? std::string()
                          : no_report_note(settings.input, settings.targets, tail, false));
  }
  Measurement measurement;
  measurement.loudness = std::move(loudness.value());
  measurement.input = std::move(tail.input);
  measurement.causes = predict_linearity(settings.targets, measurement.loudness);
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

}  // namespace gainscout
