#pragma once

#include <vector>

#include "system/argument_word.hpp"

namespace gainscout {

// What the program does first, before it reads its command line. Platform files
// (process_start_posix.cpp, process_start_windows.cpp).

// Repairs what the parent may have left in a state that a run cannot work with. On POSIX:
// descriptors 0 to 2 that are closed are opened on the null device, SIGPIPE is ignored (a write
// to a pipe nobody reads reports EPIPE) and SIGCHLD is at its default. Nothing on Windows.
void repair_process_state();

// The argument words, argument zero first, each converted to UTF-8 or marked as not valid
// Unicode. On POSIX the words are argv; on Windows they come from the UTF-16 command line, and
// argc and argv are not looked at.
std::vector<ArgumentWord> read_argument_words(int argc, char** argv);

}  // namespace gainscout
