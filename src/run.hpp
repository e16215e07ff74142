#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "cli/command_line.hpp"
#include "run_settings.hpp"
#include "system/standard_streams.hpp"

namespace gainscout {

// Converts the three target texts, in the order I, LRA, TP, into the settings of a run. Throws
// a FatalError with the description of the first text that is not a number.
RunSettings build_run_settings(AcceptedArguments arguments);

// Writes the help text to `output` and returns status 0. A failed write writes the fatal report
// "Error writing Error to stdout: <system error>" and returns 101.
int show_help(std::string_view invocation_name, LineBufferedOutput& output);

// Writes the version line in two steps and returns status 0. When the name and version cannot be
// written, "error: <category text>" goes to standard error and the status is 1; when only the
// line end cannot, the fatal report of show_help is written and the status is 101.
int show_version(std::string_view invocation_name, LineBufferedOutput& output);

// Runs one stage of a run and returns its status. A FatalError that it throws becomes the fatal
// report and status 101, and so does any other exception, under the generic text with its
// what() as the description.
int guarded(const std::function<int()>& stage);

// Answers what the command line asked for, with what is meant for standard output written to
// `output`: the help text, the version line, or the option string of an accepted command line,
// which is measured first. A rejected command line writes its message to standard error. Returns
// the status as run does; a FatalError on the way is thrown to the caller.
int answer(CommandLineOutcome& outcome, LineBufferedOutput& output);

// One whole run over the argument words (argument zero first): reads the command line, measures,
// prints the option string. Returns the exit status: 0, 1 or 101. Memory exhaustion does not
// return.
int run(std::span<const ArgumentWord> words);

}  // namespace gainscout
