#include "measure/capture_buffer.hpp"

#include <utility>

namespace gainscout {

std::span<char> CaptureBuffer::free_space() {
  if (used_ == storage_.size()) storage_.resize(storage_.empty() ? 16 : storage_.size() * 2);
  return std::span<char>(storage_.data() + used_, storage_.size() - used_);
}

std::string CaptureBuffer::take() {
  storage_.resize(std::exchange(used_, 0));
  return std::exchange(storage_, std::string());
}

}  // namespace gainscout
