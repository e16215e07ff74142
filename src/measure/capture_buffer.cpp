#include "measure/capture_buffer.hpp"

#include <algorithm>
#include <utility>

namespace gainscout {

std::span<char> CaptureBuffer::free_space() {
  if (used_ == capacity_) {
    capacity_ = capacity_ == 0 ? 16 : 2 * capacity_;
    // Copies only what the string holds, the bytes that have arrived and the stretch after
    // them, and frees the old block at once, so the peak stays within twice the capture.
    storage_.reserve(capacity_);
  }
  const std::size_t end = std::min(capacity_, used_ + stretch);
  if (end > storage_.size()) storage_.resize(end);
  return std::span<char>(storage_.data() + used_, storage_.size() - used_);
}

std::string CaptureBuffer::take() {
  storage_.resize(std::exchange(used_, 0));
  capacity_ = 0;
  return std::exchange(storage_, std::string());
}

}  // namespace gainscout
