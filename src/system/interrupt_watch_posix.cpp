#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "system/interrupt_watch.hpp"

namespace gainscout {

struct InterruptWatch::State {
  std::function<void(int)> on_interrupt;
  sigset_t signals;
  sigset_t previous_mask;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

namespace {

int status_of(int signal) { return 128 + signal; }

// The signal by which the watch's end wakes its thread, sent to that thread alone.
int wake_signal() { return SIGRTMIN; }

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int status)> on_interrupt)
    : state_(std::make_unique<State>()) {
  state_->on_interrupt = std::move(on_interrupt);
  sigemptyset(&state_->signals);
  sigaddset(&state_->signals, SIGINT);
  sigaddset(&state_->signals, SIGTERM);
  sigaddset(&state_->signals, SIGHUP);
  sigaddset(&state_->signals, wake_signal());
  pthread_sigmask(SIG_BLOCK, &state_->signals, &state_->previous_mask);
  // The end of the watch wakes the thread with a signal of its own; the time limit is only a
  // fallback, should that signal not arrive.
  state_->thread = std::thread([state = state_.get()] {
    bool told = false;
    while (!state->stopping.load()) {
      const timespec limit{0, 100'000'000};
      const int signal = sigtimedwait(&state->signals, nullptr, &limit);
      if (signal > 0 && signal != wake_signal() && !told) {
        told = true;
        state->on_interrupt(status_of(signal));
      }
    }
  });
}

InterruptWatch::~InterruptWatch() {
  state_->stopping.store(true);
  pthread_kill(state_->thread.native_handle(), wake_signal());
  state_->thread.join();
  pthread_sigmask(SIG_SETMASK, &state_->previous_mask, nullptr);
}

}  // namespace gainscout
