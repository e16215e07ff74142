#include <windows.h>

#include <atomic>
#include <thread>

#include "system/interrupt_watch.hpp"

namespace gainscout {
namespace {

// What the console's handler reaches. The system runs the handler on a thread of its own at any
// moment, also while a watch ends, so it is made once and never freed, and the handler only
// signals: the watch's own thread does the work.
struct Requests {
  HANDLE requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // the watch has ended
  std::atomic<int> status{0};
  std::atomic<bool> watching{false};
};

Requests& requests() {
  static Requests* const made = new Requests;
  return *made;
}

BOOL WINAPI handle_control(DWORD event) {
  Requests& state = requests();
  if (!state.watching.load()) return FALSE;
  int status = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: status = 130; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: status = 143; break;
    default: return FALSE;
  }
  int none = 0;
  state.status.compare_exchange_strong(none, status);
  SetEvent(state.requested);
  // The system ends the program as soon as the handler returns from a closing console: it
  // waits here until the work is cleaned up (the system allows about five seconds).
  if (status == 143) WaitForSingleObject(state.gone, 4500);
  return TRUE;
}

}  // namespace

struct InterruptWatch::State {
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread watcher;
  ~State() { CloseHandle(stop); }
};

InterruptWatch::InterruptWatch(std::function<void(int status)> on_interrupt)
    : state_(std::make_unique<State>()) {
  Requests& shared = requests();
  ResetEvent(shared.requested);
  ResetEvent(shared.gone);
  shared.status.store(0);
  shared.watching.store(true);
  state_->watcher = std::thread([stop = state_->stop, on_interrupt = std::move(on_interrupt)] {
    const HANDLE events[2] = {requests().requested, stop};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
      on_interrupt(requests().status.load());
    }
  });
  SetConsoleCtrlHandler(handle_control, TRUE);
}

InterruptWatch::~InterruptWatch() {
  SetEvent(state_->stop);
  state_->watcher.join();
  Requests& shared = requests();
  shared.watching.store(false);
  SetConsoleCtrlHandler(handle_control, FALSE);
  SetEvent(shared.gone);
}

}  // namespace gainscout
