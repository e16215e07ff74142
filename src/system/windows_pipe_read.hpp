#pragma once

#include <cstdint>

namespace gainscout {

// What a completed overlapped read from a Windows pipe means, decided from its byte count and
// the system's error code (0 when the read succeeded). Neutral code, so that it is tested on
// every platform: wine never shows a read of 0 bytes.
enum class PipeReadResult {
  Data,    // bytes arrived
  ReadOn,  // the writer wrote 0 bytes: nothing arrived, and the pipe has not ended
  End,     // the pipe is broken or at end of file: every writer has closed it
  Failed,  // any other error
};

// ERROR_HANDLE_EOF and ERROR_BROKEN_PIPE of <winerror.h>.
inline constexpr std::uint32_t handle_end_of_file_error = 38;
inline constexpr std::uint32_t broken_pipe_error = 109;

// A successful read of 0 bytes is no end: on a pipe, ReadFile reports 0 bytes when the other end
// wrote 0 bytes. Taking it for the end would leave ffmpeg blocked on a full pipe while this
// program waits for ffmpeg.
constexpr PipeReadResult interpret_pipe_read(std::uint32_t bytes, std::uint32_t error) noexcept {
  if (error == handle_end_of_file_error || error == broken_pipe_error) return PipeReadResult::End;
  if (error != 0) return PipeReadResult::Failed;
  return bytes == 0 ? PipeReadResult::ReadOn : PipeReadResult::Data;
}

}  // namespace gainscout
