#pragma once

#include <span>

#include "cli/command_line.hpp"

namespace gainscout {

// The whole folder program over its argument words (argument zero first): reads the command
// line, finds the media, measures and normalizes each file with several at a time, and prints a
// line per file and the summary. Returns the exit status: 0 when no file failed, 1 when one did,
// 2 when the command line is wrong or the run cannot start, 128 plus the signal (130, 143) when
// interrupted, after every ffmpeg has ended and every partial file is gone.
int run_folder(std::span<const ArgumentWord> words);

}  // namespace gainscout
