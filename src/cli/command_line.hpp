#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cli/argument_set.hpp"
#include "system/argument_word.hpp"

namespace gainscout {

// The accepted command line: the input word and the three target texts exactly as received,
// a default text ("-16.0", "6.0", "-1.0") standing in for a target that was not given.
struct AcceptedArguments {
  std::string input;
  std::string i;
  std::string lra;
  std::string tp;
};

// Help and version carry the invocation name that their texts show.
struct HelpRequested {
  std::string invocation_name;
};
struct VersionRequested {
  std::string invocation_name;
};
// A word that is not valid Unicode: the run ends with a fatal error, not a command-line error.
struct InvalidUnicodeWord {};
// A rejected command line: the whole message for standard error, its last line end included.
struct CommandLineRejected {
  std::string message;
};

using CommandLineOutcome = std::variant<AcceptedArguments, HelpRequested, VersionRequested,
                                        CommandLineRejected, InvalidUnicodeWord>;

// The program's name as it was invoked: the last path component of argument zero (words[0]),
// "/" and "\" both separating components and separators at the end ignored, its extension kept.
// "gainscout" when argument zero is absent, not valid Unicode, or names no component (empty, a
// bare drive or root, "." or "..").
std::string invocation_name(std::span<const ArgumentWord> words);

// Which target options have been met so far, indexed like target_options.
using RecordedOptions = std::array<bool, target_options.size()>;

// The usage line, without a line end. With no option recorded it is the general form
// "gainscout [OPTIONS] <INPUT>" of the help text; otherwise the error form
// "gainscout <INPUT> --lra <LRA>", listing the recorded options in the order I, LRA, TP.
std::string render_usage(std::string_view invocation_name, const RecordedOptions& recorded = {});

// Reads the words (argument zero first) and returns what they decide; writes nothing, throws
// nothing. Help and version act as soon as their word is reached; a rejection carries only the
// first fault. Targets stay texts: a target that is not a number is no fault of the command line.
[[nodiscard]] CommandLineOutcome read_command_line(std::span<const ArgumentWord> words);

}  // namespace gainscout
