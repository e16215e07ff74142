#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

namespace gainscout {

// One argument word converted to UTF-8 by the platform, or nothing when the word is not valid
// Unicode (bytes that are not UTF-8 on POSIX, an unpaired surrogate on Windows).
using ArgumentWord = std::optional<std::string>;

// The accepted command line: the input word and the three target texts exactly as received,
// a default text ("-16.0", "6.0", "-1.0") standing in for a target that was not given.
struct AcceptedArguments {
  std::string input;
  std::string i;
  std::string lra;
  std::string tp;
};

struct HelpRequested {};
struct VersionRequested {};
struct InvalidUnicodeWord {};
// A rejected command line: the whole message for standard error, its last line end included.
struct CommandLineRejected {
  std::string message;
};

using CommandLineOutcome = std::variant<AcceptedArguments, HelpRequested, VersionRequested,
                                        CommandLineRejected, InvalidUnicodeWord>;

// The program's name as it was invoked: the last path component of argument zero (words[0]),
// or "gainscout" when there is none that is usable.
std::string invocation_name(std::span<const ArgumentWord> words);

// Reads the words (argument zero first) and decides the outcome without writing anything.
CommandLineOutcome interpret_command_line(std::span<const ArgumentWord> words);

// Reads the words and acts on the outcome: returns the accepted arguments; writes help, the
// version line or the error message and throws ProcessExit; throws a FatalError for a word that
// is not valid Unicode.
AcceptedArguments read_command_line(std::span<const ArgumentWord> words);

}  // namespace gainscout
