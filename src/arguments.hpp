#pragma once

#include <vector>

#include "cli/command_line.hpp"

namespace gainscout {

// Prepares the process for a run and returns its argument words, argument zero first, each
// converted to UTF-8 or marked as not valid Unicode. On POSIX the words are argv; on Windows
// they come from the UTF-16 command line, and argc and argv are not looked at. Platform file.
std::vector<ArgumentWord> start_process(int argc, char** argv);

}  // namespace gainscout
