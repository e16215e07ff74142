/*
 * Checks write_to_system against real Windows handles by swapping the process's standard output
 * for a pipe end or an unusable handle. Each test sets up the handle, redirects, writes, and looks
 * at the returned error or the bytes that reached the pipe. Standard output is shared by the whole
 * process, so each redirection must end before its handle is closed.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "system/standard_streams.hpp"

namespace gainscout {
namespace {

// Points the process's standard output at another handle for the length of a test. The test
// framework's own output goes through the C runtime, which keeps the handle it started with.
class StandardOutputAt {
 public:
  explicit StandardOutputAt(HANDLE handle) : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    SetStdHandle(STD_OUTPUT_HANDLE, handle);
  }
  ~StandardOutputAt() { SetStdHandle(STD_OUTPUT_HANDLE, saved_); }
  StandardOutputAt(const StandardOutputAt&) = delete;
  StandardOutputAt& operator=(const StandardOutputAt&) = delete;

 private:
  HANDLE saved_;
};

// Owns both ends of a pipe; an end that is closed early must be set to null, or the destructor
// would close it twice.
struct AnonymousPipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  AnonymousPipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16)); }
  ~AnonymousPipe() {
    if (read != nullptr) CloseHandle(read);
    if (write != nullptr) CloseHandle(write);
  }
  std::string read_all() {
    // While a write end is open, ReadFile waits for more bytes instead of reporting the end, so
    // this one is closed first.
    CloseHandle(std::exchange(write, nullptr));
    std::string bytes;
    char chunk[4096];
    DWORD length = 0;
    while (ReadFile(read, chunk, sizeof chunk, &length, nullptr) && length != 0) {
      bytes.append(chunk, length);
    }
    return bytes;
  }
};

TEST(WriteToSystemWindows, PassesTheBytesUnchangedToAnythingButAConsole) {
  AnonymousPipe pipe;
  // Line ends stay LF, and bytes that are not UTF-8 are not touched either.
  const std::string text = "-af loudnorm=linear=true:I=-16\n\xC3\xA9\xF0\x9F\x8E\xB5 \xFF\r\n";
  {
    // The inner block restores standard output before read_all closes the write end.
    const StandardOutputAt redirect(pipe.write);
    EXPECT_EQ(write_to_system(StandardStream::Output, text), std::nullopt);
    EXPECT_EQ(write_to_system(StandardStream::Output, ""), std::nullopt);
  }
  EXPECT_EQ(pipe.read_all(), text);
}

TEST(WriteToSystemWindows, AMissingStreamSwallowsTheText) {
  HANDLE closed = nullptr;
  // Duplicating and then closing gives a handle value that was real but no longer refers to
  // anything.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                              &closed, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(closed);
  for (const HANDLE handle : {HANDLE(nullptr), INVALID_HANDLE_VALUE, closed}) {
    const StandardOutputAt redirect(handle);
    EXPECT_EQ(write_to_system(StandardStream::Output, "dropped"), std::nullopt);
  }
}

TEST(WriteToSystemWindows, APipeThatNobodyReadsIsABrokenPipe) {
  AnonymousPipe pipe;
  CloseHandle(std::exchange(pipe.read, nullptr));
  // Declared after the pipe, so it is destroyed first and standard output is restored before the
  // write end closes.
  const StandardOutputAt redirect(pipe.write);
  const auto error = write_to_system(StandardStream::Output, "-af loudnorm=linear=true");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->category(), ErrorCategory::BrokenPipe) << error->structured();
  RecordProperty("code", error->code());
}

}  // namespace
}  // namespace gainscout
