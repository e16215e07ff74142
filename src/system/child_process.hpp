#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.hpp"
#include "system/system_error.hpp"

namespace gainscout {

// Receives the bytes of one of a child's output pipes as they arrive, in pieces of any size.
using OutputSink = std::function<void(std::string_view)>;

// Why a child could not be started.
struct StartFailure {
  enum class Stage {
    Directory,  // the current directory is not known
    Start,      // the null device, a pipe or the process could not be made
  };
  Stage stage;
  SystemError error;
  // The program is nowhere the search looks (the error is then "not found"), as opposed to a
  // program that is there and could not be run.
  bool not_found = false;
};

// How a child ended: its exit code, or on POSIX the signal that ended it.
struct ChildExit {
  int code = 0;
  int signal = 0;  // 0 when it exited by itself

  bool succeeded() const noexcept { return code == 0 && signal == 0; }
};

// One child process: started from a bare program name and an argument list, with the null
// device as standard input and a pipe for each of standard output and standard error. The owner
// drains both pipes, then waits; end() may be called from another thread meanwhile.
//
// The program is found as the platform's users expect and never in the current folder unless
// the search names it: on POSIX by execvp's search of PATH; on Windows in this program's folder,
// the system folders, then the absolute entries of PATH, with ".exe" added
// (system/program_search.hpp). Nothing but the three standard streams is inherited.
class ChildProcess {
 public:
  // How a child meets the interrupts of the terminal.
  enum class Interrupts {
    // As the program does: Ctrl-C at a terminal reaches both (gainscout and its one ffmpeg).
    Shared,
    // Only through its owner: the child has a process group of its own (POSIX; on Windows a
    // new process group, which ignores Ctrl-C), so that an interrupt reaches the program alone
    // and the program ends its children itself, knowing that it is doing so.
    OwnersOnly,
  };

  // Starts `program` with `arguments` (after its name) in `directory`; with none, the child
  // inherits this program's working directory. The environment is inherited unchanged.
  // Allocates.
  static Expected<ChildProcess, StartFailure> start(std::string_view program,
                                                    const std::vector<std::string>& arguments,
                                                    std::string directory = {},
                                                    Interrupts interrupts = Interrupts::Shared);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  // A child that has not been waited for is ended (as end() does; killed when it has not
  // ended two seconds later) and waited for, so none is left running or unreaped; then what is
  // left open is closed.
  ~ChildProcess();

  // Reads both pipes until both have ended, whichever has data first, so that the child never
  // stalls on a full pipe; each piece goes to its sink (none: the bytes are dropped). The error
  // of a failed read, which leaves the child running; none when both pipes have ended. With
  // `after_exit`, reading stops that long after the child itself has ended even if the pipes
  // have not (a process it left behind holds them; on POSIX the rest of a process group of the
  // child's own is then killed), as Go's Cmd.WaitDelay does. Reads into one buffer of its own;
  // the sinks decide what is kept.
  std::optional<SystemError> drain(
      const OutputSink& output, const OutputSink& error,
      std::optional<std::chrono::milliseconds> after_exit = std::nullopt);

  // Waits for the child to end, with no time limit, and tells how it ended.
  Expected<ChildExit, SystemError> wait();

  // Asks the child to end now: SIGTERM on POSIX, to its whole process group when it has one of
  // its own (Interrupts::OwnersOnly); TerminateProcess on Windows. Does nothing once wait() has
  // returned. Safe to call from another thread than the one that drains and waits.
  void end() noexcept;

  struct State;

 private:
  explicit ChildProcess(std::unique_ptr<State> state) noexcept;
  std::unique_ptr<State> state_;
};

// The absolute path of this program's working directory (UTF-8), however long it is.
Expected<std::string, SystemError> current_directory();

// Whether the platform's search for `program` (as ChildProcess::start searches) finds a file
// that can be run, so that a run can refuse to start before it has done anything.
bool program_found(std::string_view program);

// From now on every child that ChildProcess::start starts ends when this program ends, however
// it ends, killed included: on Windows each child is put into a Job object that the system
// closes with the program; on Linux each gets SIGKILL as its death signal (sent when the
// thread that started it ends, so a thread waits for the children it starts). Without this
// call a child outlives the program that started it.
void tie_children_to_this_process();

}  // namespace gainscout
