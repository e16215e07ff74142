#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "system/terminal.hpp"

namespace gainscout {
namespace {

// What the console's interrupt handler writes: set before it is installed.
char interrupt_erase[512];
DWORD interrupt_erase_size = 0;

BOOL WINAPI erase_then_interrupt(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), interrupt_erase, interrupt_erase_size, &written,
              nullptr);
  }
  // Not handled: the next handler, the system's own, ends the program as before.
  return FALSE;
}

}  // namespace

std::optional<ProgressTerminal> progress_terminal() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  const bool console =
      error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) != 0;
  const char* term = std::getenv("TERM");
  if (!progress_allowed(console,
                        term == nullptr ? std::nullopt : std::optional<std::string_view>(term))) {
    return std::nullopt;
  }
  ProgressTerminal terminal;
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (GetConsoleScreenBufferInfo(error, &screen) != 0) {
    terminal.width = static_cast<std::size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    terminal.erase = "\r\x1B[K";
  } else {
    // A console without escape sequences (before Windows 10): the line overwritten with spaces,
    // short of the last column, which would move the cursor to the next line.
    const std::size_t width = terminal.width == 0 ? 80 : terminal.width;
    terminal.erase.assign(width + 1, ' ');
    terminal.erase.front() = '\r';
    terminal.erase.back() = '\r';
  }
  return terminal;
}

InterruptErase::InterruptErase(std::string_view erase) {
  interrupt_erase_size = static_cast<DWORD>(std::min(erase.size(), sizeof interrupt_erase));
  std::memcpy(interrupt_erase, erase.data(), interrupt_erase_size);
  installed_ = SetConsoleCtrlHandler(erase_then_interrupt, TRUE) != 0;
}

InterruptErase::~InterruptErase() {
  if (installed_) SetConsoleCtrlHandler(erase_then_interrupt, FALSE);
}

}  // namespace gainscout
