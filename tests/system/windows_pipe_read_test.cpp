/*
 * Runs a table of byte counts and error codes through interpret_pipe_read and checks whether each
 * pair means data, reading on, the end or a failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "system/windows_pipe_read.hpp"

namespace gainscout {
namespace {

// Zero bytes with error 0 must give ReadOn: taking that for the end would lose whatever the writer
// sends next.
TEST(InterpretPipeRead, ZeroBytesAreNoEnd) {
  struct Row {
    std::uint32_t bytes;
    std::uint32_t error;
    PipeReadResult result;
  };
  for (const Row& row : std::vector<Row>{
           {0, 0, PipeReadResult::ReadOn},  // the writer wrote 0 bytes
           {1, 0, PipeReadResult::Data},
           {4096, 0, PipeReadResult::Data},
           {0, broken_pipe_error, PipeReadResult::End},
           {0, handle_end_of_file_error, PipeReadResult::End},
           {0, 995, PipeReadResult::Failed},  // ERROR_OPERATION_ABORTED
           {0, 6, PipeReadResult::Failed},    // ERROR_INVALID_HANDLE
       }) {
    EXPECT_EQ(interpret_pipe_read(row.bytes, row.error), row.result)
        << row.bytes << " bytes, error " << row.error;
  }
}

}  // namespace
}  // namespace gainscout
