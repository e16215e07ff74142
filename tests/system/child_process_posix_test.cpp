#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "support/environment.hpp"
#include "system/child_process.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The lifecycle of a child: whoever owns it ends and reaps it on every path, with what it
// started, and nothing that the child leaves behind holds its owner for long.
class ChildLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do {
      folder_ = fs::temp_directory_path() / ("gainscout-child-" + std::to_string(random()));
    } while (!fs::create_directory(folder_));
  }
  void TearDown() override {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder_);
  }

  // A shell that writes its own process id, and that of a sleeper it leaves in the background,
  // to files of the folder, then waits for it.
  Expected<ChildProcess, StartFailure> start_sleepers(ChildProcess::Interrupts interrupts) {
    const std::string script = "echo $$ > '" + (folder_ / "child").string() +
                               "'; sleep 30 & echo $! > '" + (folder_ / "grandchild").string() +
                               "'; wait";
    return ChildProcess::start("sh", {"-c", script}, {}, interrupts);
  }

  // The process id that a file of the folder holds, once it is there.
  pid_t id_in(const std::string& name) const {
    for (int tries = 0; tries < 500; ++tries) {
      std::ifstream file(folder_ / name);
      pid_t id = 0;
      if (file >> id && id > 0) return id;
      std::this_thread::sleep_for(milliseconds(10));
    }
    ADD_FAILURE() << "no process id in " << name;
    return 0;
  }

  // Whether a process is gone within a few seconds: reaped, or, for one that is not ours to
  // reap, a zombie that waits for whoever inherited it.
  static bool gone(pid_t id, bool ours = true) {
    for (int tries = 0; tries < 300; ++tries) {
      if (::kill(id, 0) != 0 && errno == ESRCH) return true;
      std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
      std::string pid, name, state;
      if (!ours && stat >> pid >> name >> state && state == "Z") return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }

  fs::path folder_;
};

TEST_F(ChildLifecycle, AChildThatIsDroppedIsEndedAndReaped) {
  pid_t child = 0;
  {
    auto started = start_sleepers(ChildProcess::Interrupts::Shared);
    ASSERT_TRUE(started);
    child = id_in("child");
  }
  // A zombie still answers kill(): gone means reaped.
  EXPECT_TRUE(gone(child));
  ::kill(id_in("grandchild"), SIGKILL);
}

TEST_F(ChildLifecycle, EndingAChildOfItsOwnGroupEndsTheWholeGroup) {
  auto started = start_sleepers(ChildProcess::Interrupts::OwnersOnly);
  ASSERT_TRUE(started);
  const pid_t grandchild = id_in("grandchild");
  started.value().end();
  ASSERT_TRUE(started.value().wait());
  EXPECT_TRUE(gone(grandchild, false));
}

TEST_F(ChildLifecycle, TheChildInheritsAWorkingDirectoryThatCannotBeNamed) {
  const fs::path doomed = folder_ / "removed";
  fs::create_directory(doomed);
  fs::current_path(doomed);
  fs::remove(doomed);
  auto started = ChildProcess::start("sh", {"-c", "exit 7"});
  ASSERT_TRUE(started) << started.error().error.plain();
  (void)started.value().drain({}, {});
  const auto ended = started.value().wait();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended.value().code, 7);
}

// ffmpeg that leaves a process behind holding its pipes: with a limit after its end, the
// owner reads on that long and no longer, and what was left in the child's group is ended.
TEST_F(ChildLifecycle, AGrandchildHoldingThePipesHoldsTheOwnerOnlyThatLong) {
  const testing::ScopedVariable holding("FAKE_FFMPEG_GRANDCHILD", "20000");
  auto started = ChildProcess::start(fs::path(GAINSCOUT_FAKE_FFMPEG_DIR "/ffmpeg").string(), {}, {},
                                     ChildProcess::Interrupts::OwnersOnly);
  ASSERT_TRUE(started);
  const auto start = std::chrono::steady_clock::now();
  std::string said;
  const auto failure = started.value().drain(
      {}, [&said](std::string_view piece) { said += piece; }, milliseconds(300));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(failure);
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_GE(waited, milliseconds(300));
  EXPECT_EQ(said.find("grandchild: last line"), std::string::npos);
  ASSERT_TRUE(started.value().wait());
}

}  // namespace
}  // namespace gainscout
