#pragma once

#include <functional>
#include <memory>

namespace gainscout {

// While it lives, a request to stop the program does not end it: `on_interrupt` is called once,
// from a thread of its own, with the status that the program should then end with, and the
// program ends itself when its work is cleaned up. The requests: on POSIX SIGINT (130), SIGTERM
// (143) and SIGHUP (129), to the program alone or to its whole process group; on Windows Ctrl-C
// and Ctrl-Break (130) and the console closing (143), for which the system waits until the
// watch is gone, a few seconds at most. Later requests are taken and ignored. Platform file.
//
// POSIX: constructed before any other thread is started, since it blocks the signals in the
// thread that makes it and every thread started from it inherits the mask.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void(int status)> on_interrupt);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace gainscout
