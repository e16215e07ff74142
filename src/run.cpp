#include "run.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "analysis/file_measurement.hpp"
#include "cli/help.hpp"
#include "measure/error_stream.hpp"
#include "report/failure_note.hpp"
#include "report/input_warning.hpp"
#include "report/linearity_warning.hpp"
#include "report/second_pass.hpp"
#include "system/fatal_error.hpp"
#include "text/quoted_text.hpp"
#include "values/target_names.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

// The one place where a failure becomes the user's text and the status.
int fail(const FatalError& error) {
  write_standard_error(render_fatal_report(error));
  return 101;
}

// `target` names the option in the note that says what it takes.
float convert_target(const std::string& text, const TargetName& target) {
  auto value = parse_target(text);
  if (!value) {
    throw FatalError::generic(value.error().description()).with_details(target_note(target, text));
  }
  return value.value();
}

// What a run does once the command line is accepted: reads the targets into the settings,
// measures the input (showing the analysis's progress on a terminal), warns about what the
// second pass will do, and writes the option string to `output` (the caller's flush sends it).
// Returns the status of a failure, or none.
std::optional<int> measure_and_report(AcceptedArguments arguments, LineBufferedOutput& output) {
  const RunSettings settings = build_run_settings(std::move(arguments));
  std::unique_ptr<ProgressMeter> meter = terminal_progress_meter();
  PassHooks hooks;
  if (meter != nullptr) {
    hooks.on_stats = [&meter](const Stats& stats, std::optional<double> duration) {
      meter->update(ProgressMeter::Clock::now(), stats, duration);
    };
  }
  auto measurement = measure_file(settings, hooks);
  if (meter != nullptr) meter->erase();
  if (!measurement) return fail(measurement.error());
  // ffmpeg decides for itself, when the second pass starts, whether it can stay linear, and
  // says so only in its summary: the user hears it here, before running it. The option string
  // and the status stay as they are, so scripts go on working.
  const Measurement& found = measurement.value();
  const std::string warnings =
      several_streams_warning(settings.input, found.input) +
      linearity_warnings(found.causes, settings.input, found.input) +
      decoding_warning(settings.input, found.decoding_errors, found.first_decoding_error);
  if (!warnings.empty()) write_standard_error(warnings);
  const std::string options = compose_second_pass_options(settings.targets, found.loudness);
  if (auto error = output.write(options)) {
    throw FatalError::plain("failed printing to stdout: " + error->plain());
  }
  return std::nullopt;
}

// What a request for help or version writes; an accepted command line is measured.
struct Answer {
  LineBufferedOutput& output;

  int operator()(AcceptedArguments& arguments) const {
    if (auto status = measure_and_report(std::move(arguments), output)) return *status;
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
  // In the order of target_names: I, LRA, TP.
  const std::string* texts[] = {&arguments.i, &arguments.lra, &arguments.tp};
  for (std::size_t at = 0; at < target_names.size(); ++at) {
    settings.targets.*target_names[at].value = convert_target(*texts[at], target_names[at]);
  }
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

int answer(CommandLineOutcome& outcome, LineBufferedOutput& output) {
  return std::visit(Answer{output}, outcome);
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
    return answer(outcome, standard_output());
  });
  // Whatever else is held goes out now; after help, version or a failure the status stands
  // whatever this flush does.
  (void)standard_output().flush();
  return status;
}

}  // namespace gainscout
