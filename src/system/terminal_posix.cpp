#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "system/terminal.hpp"

namespace gainscout {
namespace {

// What the interrupt handler writes: set before it is installed, read only by it.
char interrupt_erase[64];
std::size_t interrupt_erase_size = 0;
struct sigaction previous_interrupt {};

extern "C" void erase_then_interrupt(int signal_number) {
  // Only async-signal-safe calls: write, sigaction, raise.
  (void)::write(STDERR_FILENO, interrupt_erase, interrupt_erase_size);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signal_number, &standard, nullptr);
  ::raise(signal_number);
}

}  // namespace

std::optional<ProgressTerminal> progress_terminal() {
  const char* term = std::getenv("TERM");
  if (!progress_allowed(::isatty(STDERR_FILENO) == 1,
                        term == nullptr ? std::nullopt : std::optional<std::string_view>(term))) {
    return std::nullopt;
  }
  ProgressTerminal terminal;
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) terminal.width = size.ws_col;
  // Back to the start of the line, then clear to its end.
  terminal.erase = "\r\x1B[K";
  return terminal;
}

InterruptErase::InterruptErase(std::string_view erase) {
  if (::sigaction(SIGINT, nullptr, &previous_interrupt) != 0) return;
  if (previous_interrupt.sa_handler == SIG_IGN) return;
  interrupt_erase_size = std::min(erase.size(), sizeof interrupt_erase);
  std::memcpy(interrupt_erase, erase.data(), interrupt_erase_size);
  struct sigaction action {};
  action.sa_handler = erase_then_interrupt;
  sigemptyset(&action.sa_mask);
  installed_ = ::sigaction(SIGINT, &action, nullptr) == 0;
}

InterruptErase::~InterruptErase() {
  if (installed_) ::sigaction(SIGINT, &previous_interrupt, nullptr);
}

}  // namespace gainscout
