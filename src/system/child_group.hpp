#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "system/child_process.hpp"

namespace gainscout {

// The children that one request ends together, such as an interrupt of a program that runs
// several at once. A child belongs to the group while a Membership for it lives; end_all() ends
// every member and every child that joins later, at once. Thread-safe.
class ChildGroup {
 public:
  class Membership {
   public:
    // `group` none: the child belongs to no group and nothing happens.
    Membership(ChildGroup* group, ChildProcess& child);
    Membership(const Membership&) = delete;
    Membership& operator=(const Membership&) = delete;
    ~Membership();

   private:
    ChildGroup* group_;
    ChildProcess* child_;
  };

  // Ends every member now, and each child that joins from now on as it joins.
  void end_all() noexcept;
  bool ended() const noexcept { return ended_.load(); }

 private:
  std::mutex lock_;
  std::vector<ChildProcess*> members_;
  std::atomic<bool> ended_{false};
};

}  // namespace gainscout
