#include <windows.h>

#include <gtest/gtest.h>

#include "windows_probe.hpp"

namespace gainscout {
namespace {

TEST(AllocationWindows, ExhaustedMemoryWritesTheMessageAndFailsFast) {
  const testing::ProbeRun run =
      testing::run_probe(L"allocation_probe", L"allocation_probe", STD_ERROR_HANDLE);
  ASSERT_TRUE(run.started);

  EXPECT_EQ(run.output, "memory allocation of 4611686018427387904 bytes failed");
  // STATUS_STACK_BUFFER_OVERRUN is how Windows reports every fail-fast termination.
  EXPECT_EQ(run.status, 0xC0000409u);
}

}  // namespace
}  // namespace gainscout
