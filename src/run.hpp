#pragma once

#include <span>

#include "cli/command_line.hpp"
#include "run_settings.hpp"

namespace gainscout {

// Converts the three target texts, in the order I, LRA, TP, into the settings of a run. Throws
// a FatalError with the description of the first text that is not a number.
RunSettings build_run_settings(AcceptedArguments arguments);

// One whole run over the argument words (argument zero first): reads the command line, measures,
// prints the option string. Returns the exit status: 0, 1 or 101. Memory exhaustion does not
// return.
int run(std::span<const ArgumentWord> words);

}  // namespace gainscout
