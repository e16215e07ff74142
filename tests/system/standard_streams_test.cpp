/*
 * Checks when LineBufferedOutput passes text to its writer and when it holds it back. The tests
 * feed it through write and flush, then compare the resulting writes in order, boundaries
 * included; the last one supplies a writer that fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_output.hpp"
#include "system/standard_streams.hpp"

namespace gainscout {
namespace {

using testing::Recorder;

TEST(LineBufferedOutput, KeepsTextWithoutLineEndUntilFlush) {
  Recorder recorder;
  EXPECT_FALSE(recorder.output.write("-af loudnorm=linear=true"));
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_FALSE(recorder.output.flush());
  EXPECT_EQ(recorder.writes, std::vector<std::string>{"-af loudnorm=linear=true"});
  // Nothing is held any more, so this flush makes no write.
  EXPECT_FALSE(recorder.output.flush());
  EXPECT_EQ(recorder.writes.size(), 1u);
}

TEST(LineBufferedOutput, PassesCompleteLinesAtOnceAfterWhatWasHeld) {
  Recorder recorder;
  (void)recorder.output.write("held ");
  (void)recorder.output.write("one\ntwo\nrest");
  // The held text goes out first, as its own write; the new text is cut after its last line end.
  EXPECT_EQ(recorder.writes, (std::vector<std::string>{"held ", "one\ntwo\n"}));
  (void)recorder.output.flush();
  EXPECT_EQ(recorder.writes.back(), "rest");
}

TEST(LineBufferedOutput, LargeWritesGoDirectlyAfterTheBufferIsEmptied) {
  Recorder recorder;
  (void)recorder.output.write("abc");
  const std::string large(LineBufferedOutput::capacity, 'x');
  (void)recorder.output.write(large);
  EXPECT_EQ(recorder.writes, (std::vector<std::string>{"abc", large}));
  // The buffer holds 1024 bytes; a write that would go past that empties it first.
  recorder.writes.clear();
  (void)recorder.output.write(std::string(1023, 'y'));
  EXPECT_TRUE(recorder.writes.empty());
  (void)recorder.output.write("zz");
  // 1023 + 2 = 1025 is past the limit, so the first text goes out and "zz" stays held.
  EXPECT_EQ(recorder.writes, std::vector<std::string>{std::string(1023, 'y')});
}

TEST(LineBufferedOutput, AFailedWriteReportsTheErrorAndDropsTheText) {
  int calls = 0;
  LineBufferedOutput output([&](std::string_view) -> std::optional<SystemError> {
    ++calls;
    return SystemError(28);
  });
  (void)output.write("abc");
  auto error = output.write("\n");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), 28);
  // One call only: nothing is tried after the failure, and the flush below finds no text left.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(output.flush());
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace gainscout
