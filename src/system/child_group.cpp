/*
 * Keeps the joined children in a list under one lock, which also covers the ended flag, so a child
 * joining around end_all is either in the list already or sees the flag.
 */
#include "system/child_group.hpp"

#include <algorithm>

namespace gainscout {

ChildGroup::Membership::Membership(ChildGroup* group, ChildProcess& child)
    : group_(group), child_(&child) {
  if (group_ == nullptr) return;
  const std::lock_guard guard(group_->lock_);
  group_->members_.push_back(child_);
  // Ended before it joined: the request is for it too.
  if (group_->ended_.load()) child_->end();
}

ChildGroup::Membership::~Membership() {
  if (group_ == nullptr) return;
  // Waits out a running end_all, which may still be using this child.
  const std::lock_guard guard(group_->lock_);
  std::erase(group_->members_, child_);
}

void ChildGroup::end_all() noexcept {
  const std::lock_guard guard(lock_);
  ended_.store(true);
  for (ChildProcess* child : members_) child->end();
}

}  // namespace gainscout
