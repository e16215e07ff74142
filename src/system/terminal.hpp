#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gainscout {

// Whether the progress line may be drawn on standard error: only on a terminal (POSIX isatty,
// Windows a console whose mode can be read), and not on one whose TERM says that it cannot go
// back to the start of a line ("dumb", as Emacs' shell sets it). `term` is TERM's value, none
// when it is not set.
bool progress_allowed(bool is_terminal, std::optional<std::string_view> term) noexcept;

// Standard error as a terminal for the progress line: its width in columns (0 when the system
// does not tell) and the text that clears the line and puts the cursor at its start.
struct ProgressTerminal {
  std::size_t width = 0;
  std::string erase;
};

// The terminal that standard error is, when progress_allowed says so; none anywhere else (a
// pipe, a file, the null device), so that no byte of what a script captures changes.
std::optional<ProgressTerminal> progress_terminal();

// While it lives, an interrupt (Ctrl-C, which reaches ffmpeg and this program alike) first
// writes `erase` to standard error, then ends the program as it would have ended without it, so
// that no half line of progress is left behind. An interrupt that was ignored stays ignored.
class InterruptErase {
 public:
  explicit InterruptErase(std::string_view erase);
  ~InterruptErase();
  InterruptErase(const InterruptErase&) = delete;
  InterruptErase& operator=(const InterruptErase&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace gainscout
