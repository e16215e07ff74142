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

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int status)> on_interrupt)
    : state_(std::make_unique<State>()) {
  state_->on_interrupt = std::move(on_interrupt);
  sigemptyset(&state_->signals);
  sigaddset(&state_->signals, SIGINT);
  sigaddset(&state_->signals, SIGTERM);
  sigaddset(&state_->signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &state_->signals, &state_->previous_mask);
  // Waits with a time limit, so that the watch can end without a signal of its own: a tenth of
  // a second is as long as the program's end may wait for it.
  state_->thread = std::thread([state = state_.get()] {
    bool told = false;
    while (!state->stopping.load()) {
      const timespec limit{0, 100'000'000};
      const int signal = sigtimedwait(&state->signals, nullptr, &limit);
      if (signal > 0 && !told) {
        told = true;
        state->on_interrupt(status_of(signal));
      }
    }
  });
}

InterruptWatch::~InterruptWatch() {
  state_->stopping.store(true);
  state_->thread.join();
  pthread_sigmask(SIG_SETMASK, &state_->previous_mask, nullptr);
}

}  // namespace gainscout
