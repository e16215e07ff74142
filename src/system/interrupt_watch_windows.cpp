#include <windows.h>

#include <atomic>
#include <mutex>

#include "system/interrupt_watch.hpp"

namespace gainscout {

struct InterruptWatch::State {
  std::function<void(int)> on_interrupt;
  std::atomic<bool> told{false};
  HANDLE gone = nullptr;  // set when the watch ends, for the console's closing to wait on
};

namespace {

// The one watch that the console's handler serves.
std::atomic<InterruptWatch::State*> current{nullptr};

BOOL WINAPI handle_control(DWORD event) {
  InterruptWatch::State* state = current.load();
  if (state == nullptr) return FALSE;
  int status = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: status = 130; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: status = 143; break;
    default: return FALSE;
  }
  if (!state->told.exchange(true)) state->on_interrupt(status);
  // The system ends the program as soon as the handler returns from a closing console: it
  // waits here until the work is cleaned up (the system allows about five seconds).
  if (status == 143) WaitForSingleObject(state->gone, 4500);
  return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int status)> on_interrupt)
    : state_(std::make_unique<State>()) {
  state_->on_interrupt = std::move(on_interrupt);
  state_->gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  current.store(state_.get());
  SetConsoleCtrlHandler(handle_control, TRUE);
}

InterruptWatch::~InterruptWatch() {
  SetConsoleCtrlHandler(handle_control, FALSE);
  if (state_->gone != nullptr) SetEvent(state_->gone);
  current.store(nullptr);
  // A handler may still be waiting on the event; it is left open for it, once per run.
}

}  // namespace gainscout
