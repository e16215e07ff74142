#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace gainscout {

// The bytes read from one of the child's output pipes, with no limit on their amount. Reads go
// straight into the free space: an empty buffer first makes room for 16 bytes and a full one
// doubles, so a capture of n bytes is copied about log2(n) times in all. std::string lets
// nothing be written past its size, so the free space offered is a zeroed stretch of at most
// 64 KiB after the bytes that have arrived (as much as one pipe read returns): no page of the
// capacity is touched long before a read fills it, which on a large capture is most of the
// time spent.
class CaptureBuffer {
 public:
  // The free space for the next read, grown first when there is none; never empty. The space
  // stays where it is until the next call, so a read in flight may fill it.
  std::span<char> free_space();

  // Counts the first `length` bytes of the free space as captured.
  void commit(std::size_t length) noexcept { used_ += length; }

  std::size_t size() const noexcept { return used_; }

  // The captured bytes; the buffer is left empty.
  std::string take();

 private:
  static constexpr std::size_t stretch = 64 * 1024;

  std::string storage_;  // the bytes that have arrived, then the zeroed stretch
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

}  // namespace gainscout
