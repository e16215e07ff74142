#include "folder/folder_console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/environment.hpp"

namespace gainscout {
namespace {

constexpr std::string_view erase = "\r\x1B[K";

// A console that took standard error for a terminal when it was made (a pseudo-terminal's, put
// there for that moment), whose lines all go to the test's strings.
struct TerminalConsole {
  std::string errors;
  std::string output;
  std::unique_ptr<Console> console;  // none where the system has no pseudo-terminal

  explicit TerminalConsole(std::size_t files) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    const int terminal = master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0
                             ? ::open(::ptsname(master), O_RDWR | O_NOCTTY)
                             : -1;
    if (terminal < 0) {
      if (master >= 0) ::close(master);
      return;
    }
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(terminal, STDERR_FILENO);
    {
      const testing::ScopedVariable term("TERM", "xterm");
      Console::Streams streams{[this](std::string_view text) { errors += text; },
                               [this](std::string_view text) -> std::optional<SystemError> {
                                 output += text;
                                 return std::nullopt;
                               },
                               []() -> std::optional<SystemError> { return std::nullopt; }};
      console =
          std::make_unique<Console>(FolderProgress(std::vector<std::uintmax_t>(files, 1000), false),
                                    Console::ReportSink(), "", false, streams);
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(terminal);
    ::close(master);
  }
};

// A file's lines take the progress line away, and it is drawn again at once beneath them, however
// soon after the last time it was drawn.
TEST(FolderConsole, DrawsTheProgressLineAgainBeneathAFilesLines) {
  TerminalConsole terminal(2);
  if (!terminal.console) GTEST_SKIP() << "no pseudo-terminal";
  terminal.console->finished(0, false);
  const std::string line = std::string(erase) + "1/2 files  50% [##########          ]";
  EXPECT_EQ(terminal.errors, line);
  terminal.console->report("warning: a.flac: clipped\n", "done: a.flac\n");
  EXPECT_EQ(terminal.errors, line + std::string(erase) + "warning: a.flac: clipped\n" + line);
  EXPECT_EQ(terminal.output, "done: a.flac\n");
  terminal.console->end();
  EXPECT_EQ(terminal.errors,
            line + std::string(erase) + "warning: a.flac: clipped\n" + line + std::string(erase));
}

// While files are measured and written, the line is drawn again at most every quarter of a
// second, however often ffmpeg tells how far it has come.
TEST(FolderConsole, DrawsTheProgressOfTheFilesAtMostFourTimesASecond) {
  TerminalConsole terminal(2);
  if (!terminal.console) GTEST_SKIP() << "no pseudo-terminal";
  terminal.console->measuring(0, 5, 10.0);
  const std::string drawn = terminal.errors;
  EXPECT_EQ(drawn, std::string(erase) + "0/2 files  12% [##                  ]");
  terminal.console->measuring(0, 10, 10.0);
  terminal.console->writing(0, 5);
  EXPECT_EQ(terminal.errors, drawn);
}

// The time left is what the time so far says of the share not yet done: half done after some
// two seconds, as much again. It is shown only once two seconds have passed.
TEST(FolderConsole, ForeseesTheTimeLeftByTheTimeSoFar) {
  const auto before = std::chrono::steady_clock::now();
  TerminalConsole terminal(2);
  const auto made = std::chrono::steady_clock::now();
  if (!terminal.console) GTEST_SKIP() << "no pseudo-terminal";
  terminal.console->finished(0, false);
  EXPECT_EQ(terminal.errors.find(" left"), std::string::npos) << terminal.errors;
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const auto least = std::chrono::duration<double>(std::chrono::steady_clock::now() - made);
  terminal.console->report("", "done: a.flac\n");
  const auto most = std::chrono::duration<double>(std::chrono::steady_clock::now() - before);
  const std::string head = "1/2 files  50% [##########          ]  ";
  const std::size_t at = terminal.errors.rfind(head);
  ASSERT_NE(at, std::string::npos) << terminal.errors;
  const std::string tail = terminal.errors.substr(at + head.size());
  ASSERT_TRUE(tail.ends_with(" s left")) << tail;
  const int seconds = std::atoi(tail.c_str());
  EXPECT_GE(seconds, static_cast<int>(std::ceil(least.count())));
  EXPECT_LE(seconds, static_cast<int>(std::ceil(most.count())));
}

}  // namespace
}  // namespace gainscout
