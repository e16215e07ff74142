#include "run.hpp"

#include <exception>
#include <functional>
#include <string>
#include <variant>

#include "cli/help.hpp"
#include "measure/measurement_pass.hpp"
#include "report/linearity.hpp"
#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"
#include "report/second_pass.hpp"
#include "system/fatal_error.hpp"
#include "text/quoted_text.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

// The one place where a failure becomes the user's text and the status.
int fail(const FatalError& error) {
  write_standard_error(render_fatal_report(error));
  return 101;
}

float convert_target(const std::string& text) {
  auto value = parse_target(text);
  if (!value) throw FatalError::generic(value.error().description());
  return value.value();
}

// Beneath the fatal report when ffmpeg stopped before loudnorm reported (no line is exactly
// "}", or fewer than 12 lines lead up to the last one): what ffmpeg said last, which as a rule
// is why, in the quoted form so that no control character reaches the terminal.
std::string what_ffmpeg_said_last(const DiagnosticTail& tail) {
  if (tail.last_lines.empty()) {
    return tail.line_count == 0
               ? "note: ffmpeg printed no loudness report, and no other output either\n"
               : "note: ffmpeg printed no loudness report, only blank lines\n";
  }
  std::string details = "note: ffmpeg printed no loudness report; its output ended with:\n";
  for (const std::string& line : tail.last_lines) {
    details += "    ";
    details += quoted(line);
    details += '\n';
  }
  return details;
}

// What a run does once the command line is accepted: reads the targets into the settings, runs
// ffmpeg's analysis, cuts and reads the loudness report from its output, warns when the second
// pass will not stay linear, and hands the option string to standard output (the caller's
// flush sends it). The failures on the way are thrown where they happen, so that the fatal
// report names that place.
void measure_and_report(AcceptedArguments arguments) {
  const RunSettings settings = build_run_settings(std::move(arguments));
  const DiagnosticTail tail = run_measurement_pass(settings);
  auto report = cut_report_text(tail);
  if (!report) {
    throw FatalError::plain(report.error().message).with_details(what_ffmpeg_said_last(tail));
  }
  auto loudness = parse_loudness(report.value());
  if (!loudness) {
    // Without a "}" line the last lines were read and failed: ffmpeg printed no report. A report
    // that is there and malformed is shown as it is.
    throw FatalError::generic(loudness.error().display())
        .with_details(tail.has_closing_line ? std::string() : what_ffmpeg_said_last(tail));
  }
  // ffmpeg decides for itself, when the second pass starts, whether it can stay linear, and
  // says so only in its summary: the user hears it here, before running it. The option string
  // and the status stay as they are, so scripts go on working.
  for (const LinearityCause& cause :
       predict_linearity(settings.i, settings.lra, settings.tp, loudness.value())) {
    write_standard_error(linearity_warning(cause));
  }
  const std::string options =
      compose_second_pass_options(settings.i, settings.lra, settings.tp, loudness.value());
  if (auto error = standard_output().write(options)) {
    throw FatalError::plain("failed printing to stdout: " + error->plain());
  }
}

// What a request for help or version writes; an accepted command line is measured.
struct Answer {
  LineBufferedOutput& output;

  int operator()(AcceptedArguments& arguments) const {
    measure_and_report(std::move(arguments));
    // The option string reaches the system only here, so a failure of this flush is the
    // failure of the run. Nobody reading any more (a broken pipe) is no failure of ours; a
    // missing standard output has already swallowed the text.
    auto error = output.flush();
    if (error && error->category() != ErrorCategory::BrokenPipe) {
      return fail(FatalError::plain("failed printing to stdout: " + error->plain()));
    }
    return 0;
  }
  int operator()(const HelpRequested& help) const {
    return show_help(help.invocation_name, output);
  }
  int operator()(const VersionRequested& version) const {
    return show_version(version.invocation_name, output);
  }
  int operator()(const CommandLineRejected& rejected) const {
    // A message that cannot be written changes nothing: the status says it all.
    write_standard_error(rejected.message);
    return 1;
  }
  int operator()(const InvalidUnicodeWord&) const {
    return fail(FatalError::plain("unexpected invalid UTF-8 code point"));
  }
};

}  // namespace

RunSettings build_run_settings(AcceptedArguments arguments) {
  RunSettings settings;
  settings.input = std::move(arguments.input);
  settings.i = convert_target(arguments.i);
  settings.lra = convert_target(arguments.lra);
  settings.tp = convert_target(arguments.tp);
  return settings;
}

int show_help(std::string_view invocation_name, LineBufferedOutput& output) {
  if (auto error = output.write(render_help(invocation_name))) {
    return fail(FatalError::context("Error writing Error to stdout", error->structured()));
  }
  return 0;
}

int show_version(std::string_view invocation_name, LineBufferedOutput& output) {
  const std::string line = render_version(invocation_name);
  // Two writes, because their failures end differently: the name and version failing is
  // reported in one short line with status 1, the line end failing is fatal.
  if (auto error = output.write(std::string_view(line).substr(0, line.size() - 1))) {
    std::string message = "error: ";
    message += category_text(error->category());
    message += '\n';
    write_standard_error(message);
    return 1;
  }
  if (auto error = output.write("\n")) {
    return fail(FatalError::context("Error writing Error to stdout", error->structured()));
  }
  return 0;
}

int guarded(const std::function<int()>& stage) {
  try {
    return stage();
  } catch (const FatalError& error) {
    return fail(error);
  } catch (const std::exception& error) {
    // A failure that no stage turned into a FatalError (a fault of this program, such as a
    // misused Expected) still ends as a failure of the run, not in std::terminate.
    return fail(FatalError::generic(error.what()));
  }
}

int run(std::span<const ArgumentWord> words) {
  const int status = guarded([words] {
    CommandLineOutcome outcome = read_command_line(words);
    return std::visit(Answer{standard_output()}, outcome);
  });
  // Whatever else is held goes out now; after help, version or a failure the status stands
  // whatever this flush does.
  (void)standard_output().flush();
  return status;
}

}  // namespace gainscout
