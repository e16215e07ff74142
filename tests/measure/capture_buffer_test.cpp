/*
 * Checks how a CaptureBuffer grows and gives up its bytes, through the cycle a pipe reader runs:
 * ask for the free space, write into it, commit what was written, and at the end take the whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "measure/capture_buffer.hpp"

namespace gainscout {
namespace {

TEST(CaptureBuffer, StartsWithSixteenBytesAndDoublesWhenFull) {
  CaptureBuffer buffer;
  std::vector<std::size_t> free_sizes;
  std::string expected;
  for (int read = 0; read < 5; ++read) {
    const std::span<char> space = buffer.free_space();
    free_sizes.push_back(space.size());
    // Each read fills the free space completely, as a busy pipe does.
    for (std::size_t index = 0; index < space.size(); ++index) {
      space[index] = static_cast<char>('a' + (expected.size() % 26));
      expected += space[index];
    }
    buffer.commit(space.size());
  }
  // The space doubles only once it is full: 16 bytes filled become 32 with 16 free, then 64 with
  // 32 free, up to 256, the sum of the five reads.
  EXPECT_EQ(free_sizes, (std::vector<std::size_t>{16, 16, 32, 64, 128}));
  EXPECT_EQ(buffer.size(), 256u);
  EXPECT_EQ(buffer.take(), expected);
}

TEST(CaptureBuffer, ShortReadsFillTheSameSpace) {
  CaptureBuffer buffer;
  std::memcpy(buffer.free_space().data(), "size=", 5);
  buffer.commit(5);
  const std::span<char> rest = buffer.free_space();
  EXPECT_EQ(rest.size(), 11u);
  std::memcpy(rest.data(), "N/A\r\n", 5);
  buffer.commit(5);
  EXPECT_EQ(buffer.take(), "size=N/A\r\n");
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.take(), "");
}

}  // namespace
}  // namespace gainscout
