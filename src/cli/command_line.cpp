#include "cli/command_line.hpp"

#include "fatal_error.hpp"
#include "standard_streams.hpp"

namespace gainscout {

std::string invocation_name(std::span<const ArgumentWord>) { return "gainscout"; }

// Placeholder until the reader lands: the first word is the input, the targets their defaults.
CommandLineOutcome interpret_command_line(std::span<const ArgumentWord> words) {
  if (words.size() < 2 || !words[1]) return CommandLineRejected{"error: not built yet\n"};
  return AcceptedArguments{*words[1], "-16.0", "6.0", "-1.0"};
}

AcceptedArguments read_command_line(std::span<const ArgumentWord> words) {
  CommandLineOutcome outcome = interpret_command_line(words);
  if (auto* accepted = std::get_if<AcceptedArguments>(&outcome)) return std::move(*accepted);
  if (auto* rejected = std::get_if<CommandLineRejected>(&outcome)) {
    write_standard_error(rejected->message);
  }
  throw ProcessExit{1};
}

}  // namespace gainscout
