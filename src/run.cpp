#include "run.hpp"

#include "fatal_error.hpp"
#include "measure/measurement_pass.hpp"
#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"
#include "report/second_pass.hpp"
#include "standard_streams.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

float convert_target(const std::string& text) {
  auto value = parse_target(text);
  if (!value) throw FatalError::generic(value.error().description());
  return value.value();
}

void measure_and_report(std::span<const ArgumentWord> words) {
  const RunSettings settings = build_run_settings(read_command_line(words));
  const DiagnosticText diagnostic = run_measurement_pass(settings);
  const std::string report = cut_report_text(diagnostic);
  auto loudness = parse_loudness(report);
  if (!loudness) throw FatalError::generic(loudness.error().display());
  emit_second_pass_options(
      compose_second_pass_options(settings.i, settings.lra, settings.tp, loudness.value()));
}

}  // namespace

RunSettings build_run_settings(AcceptedArguments arguments) {
  RunSettings settings;
  settings.input = std::move(arguments.input);
  settings.i = convert_target(arguments.i);
  settings.lra = convert_target(arguments.lra);
  settings.tp = convert_target(arguments.tp);
  return settings;
}

int run(std::span<const ArgumentWord> words) {
  try {
    measure_and_report(words);
  } catch (const ProcessExit& exit) {
    (void)standard_output().flush();
    return exit.status;
  } catch (const FatalError& error) {
    write_standard_error(render_fatal_report(error));
    (void)standard_output().flush();
    return 101;
  }
  // The option string reaches the system only here, so a failure of this flush is the failure
  // of the run. Nobody reading any more (a broken pipe) is no failure of ours; a missing
  // standard output has already swallowed the text.
  if (auto error = standard_output().flush();
      error && error->category() != ErrorCategory::BrokenPipe) {
    write_standard_error(
        render_fatal_report(FatalError::plain("failed printing to stdout: " + error->plain())));
    return 101;
  }
  return 0;
}

}  // namespace gainscout
