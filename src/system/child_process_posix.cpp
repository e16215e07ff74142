#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "system/child_process.hpp"

extern char** environ;

namespace gainscout {
namespace {

constexpr std::size_t scratch_size = 64 * 1024;

// One descriptor, closed when its owner goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(std::exchange(other.descriptor_, -1));
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const noexcept { return descriptor_; }
  bool is_open() const noexcept { return descriptor_ >= 0; }

  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  void reset(int descriptor = -1) noexcept {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
  }

 private:
  int descriptor_ = -1;
};

struct Pipe {
  Descriptor read;
  Descriptor write;
};

StartFailure start_failure(int error) {
  return StartFailure{StartFailure::Stage::Start, SystemError(error)};
}

// Every descriptor is created close-on-exec in the same call that creates it, so none of them
// reaches a child except as the three standard descriptors its spawn sets up, even when other
// threads start children at the same moment. That is why no lock guards child creation here.
bool open_pipe(Pipe& pipe) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  pipe.read = Descriptor(ends[0]);
  pipe.write = Descriptor(ends[1]);
  return true;
}

class SpawnActions {
 public:
  SpawnActions() {
    error_ = posix_spawn_file_actions_init(&actions_);
    initialized_ = error_ == 0;
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() {
    if (initialized_) posix_spawn_file_actions_destroy(&actions_);
  }

  // dup2 in the child gives the copy no close-on-exec flag: it survives the exec as 0, 1 or 2.
  void give(int descriptor, int as) {
    if (error_ == 0) error_ = posix_spawn_file_actions_adddup2(&actions_, descriptor, as);
  }
  void change_directory(const std::string& directory) {
    if (error_ == 0) error_ = posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str());
  }
  // The first failure of the calls above, or 0.
  int error() const noexcept { return error_; }
  const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  int error_ = 0;
  bool initialized_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    error_ = posix_spawnattr_init(&attributes_);
    initialized_ = error_ == 0;
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() {
    if (initialized_) posix_spawnattr_destroy(&attributes_);
  }

  // The programs ignore SIGPIPE and may block signals for a thread of their own that waits for
  // them; an ignored signal stays ignored across exec, and the mask is inherited. The child gets
  // the disposition and the empty signal mask that a program started from a shell has.
  // With `own_group`, the child leads a process group of its own, which the terminal's
  // interrupts do not reach.
  void restore_default_signals(bool own_group) {
    if (error_ != 0) return;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t mask;
    sigemptyset(&mask);
    if ((error_ = posix_spawnattr_setsigdefault(&attributes_, &defaults)) != 0) return;
    if ((error_ = posix_spawnattr_setsigmask(&attributes_, &mask)) != 0) return;
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (own_group) {
      if ((error_ = posix_spawnattr_setpgroup(&attributes_, 0)) != 0) return;
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    error_ = posix_spawnattr_setflags(&attributes_, flags);
  }
  int error() const noexcept { return error_; }
  const posix_spawnattr_t* get() const noexcept { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  int error_ = 0;
  bool initialized_ = false;
};

// The file that the search of PATH finds for a program of that name, as execvp searches it (an
// empty entry is the current directory); none when it finds none.
std::optional<std::string> program_path(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    if (::access(path.c_str(), X_OK) == 0) return path;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/bin:/usr/bin";
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    std::string candidate(folder.empty() ? std::string_view(".") : folder);
    candidate += '/';
    candidate += name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

bool on_path(std::string_view name) { return program_path(name).has_value(); }

// This program's id once its children are tied to it (0 before): every child started from then
// on is killed when this process ends, however it ends.
std::atomic<pid_t> tied_to{0};

// What a tied child is started with, and why it could not be (errno, 0 when it was).
struct TiedStart {
  const char* path;  // found on PATH before the start: the search allocates
  char* const* argv;
  int input, output, error;
  const char* directory;  // none: the program's own
  bool own_group;
  pid_t parent;
  int failure = 0;
};

// The child until its exec, on a stack of its own in the program's memory (as posix_spawn's
// child is): it calls only what is safe there, and writes nothing of the program's but
// `failure`.
int tied_child(void* argument) {
  TiedStart& start = *static_cast<TiedStart*>(argument);
  const auto fail = [&start](int error) {
    start.failure = error;
    ::_exit(127);
  };
  if (start.own_group) ::setpgid(0, 0);
  // The program's handlers are not the child's: every caught signal, and the three that the
  // program ignores or handles, go back to their default before the mask is lifted.
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    const bool own = signal == SIGPIPE || signal == SIGINT || signal == SIGTERM;
    if (own || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)) {
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      sigemptyset(&standard.sa_mask);
      ::sigaction(signal, &standard, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
  // The program ended before the call: no signal will come.
  if (::getppid() != start.parent) ::_exit(127);
  if (::dup2(start.input, STDIN_FILENO) < 0 || ::dup2(start.output, STDOUT_FILENO) < 0 ||
      ::dup2(start.error, STDERR_FILENO) < 0) {
    fail(errno);
  }
  if (start.directory != nullptr && ::chdir(start.directory) != 0) fail(errno);
  ::execve(start.path, start.argv, environ);
  fail(errno);
  return 127;
}

// Starts a child that the system kills when this process ends (Linux's death signal), which
// posix_spawn has no way to give. Like posix_spawn it shares the program's memory until its
// exec (a fork would copy the page tables of a large program for every child), with every
// signal blocked meanwhile. The errno, or 0. The signal is sent when the thread that started
// the child ends: the threads that start children here wait for them.
int start_tied(TiedStart& start, pid_t& id) {
  constexpr std::size_t stack_size = 64 * 1024;
  const std::unique_ptr<char[]> stack(new char[stack_size]);
  const auto top = reinterpret_cast<std::uintptr_t>(stack.get() + stack_size) & ~std::uintptr_t{15};
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  id = ::clone(tied_child, reinterpret_cast<void*>(top), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (id < 0) return error;
  if (start.own_group) ::setpgid(id, id);  // as the child does, whichever comes first
  // The parent resumes when the child has run its exec, or ended.
  if (start.failure == 0) return 0;
  while (::waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
  }
  return start.failure;
}

// One output pipe and where its bytes go.
struct Capture {
  Descriptor pipe;
  const OutputSink* sink;

  // One read into the scratch buffer: false once the pipe has ended, an error when it failed.
  Expected<bool, SystemError> read_some(char* scratch) {
    for (;;) {
      const ssize_t count = ::read(pipe.get(), scratch, scratch_size);
      if (count > 0) {
        if (*sink) (*sink)(std::string_view(scratch, static_cast<std::size_t>(count)));
        return true;
      }
      if (count == 0) return false;
      if (errno != EINTR) return SystemError::last();
    }
  }
};

// Whether the child has ended, without reaping it: its id stays its own until wait().
bool has_ended(pid_t id) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid != 0;
}

}  // namespace

Expected<std::string, SystemError> current_directory() {
  std::string buffer(512, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return SystemError::last();
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

struct ChildProcess::State {
  pid_t id = 0;
  bool own_group = false;  // the leader of a process group of its own
  Descriptor output;
  Descriptor error;
  // Guards `reaped`, so that end() from another thread never signals a process id that wait()
  // has released and the system may have given to another process.
  std::mutex lock;
  bool reaped = false;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() {
  if (!state_) return;
  {
    const std::lock_guard guard(state_->lock);
    if (state_->reaped) return;
  }
  // Whatever still holds the pipes must not stall the child on a full one while it ends.
  state_->output.reset();
  state_->error.reset();
  end();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!has_ended(state_->id) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!has_ended(state_->id)) ::kill(state_->own_group ? -state_->id : state_->id, SIGKILL);
  (void)wait();
}

Expected<ChildProcess, StartFailure> ChildProcess::start(std::string_view program,
                                                         const std::vector<std::string>& arguments,
                                                         std::string directory,
                                                         Interrupts interrupts) {
  Descriptor null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null_input.is_open()) return start_failure(errno);
  Pipe output, error;
  if (!open_pipe(output) || !open_pipe(error)) return start_failure(errno);

  SpawnActions actions;
  actions.give(null_input.get(), STDIN_FILENO);
  actions.give(output.write.get(), STDOUT_FILENO);
  actions.give(error.write.get(), STDERR_FILENO);
  if (!directory.empty()) actions.change_directory(directory);
  if (actions.error() != 0) return start_failure(actions.error());
  SpawnAttributes attributes;
  attributes.restore_default_signals(interrupts == Interrupts::OwnersOnly);
  if (attributes.error() != 0) return start_failure(attributes.error());

  std::string name(program);
  std::vector<std::string> words(arguments);
  std::vector<char*> vector;
  vector.reserve(words.size() + 2);
  vector.push_back(name.data());
  for (std::string& word : words) vector.push_back(word.data());
  vector.push_back(nullptr);

  // posix_spawnp searches PATH for the bare name as execvp does, and reports a failure of the
  // search, the directory change or the exec as its result (not in errno).
  auto state = std::make_unique<State>();
  state->own_group = interrupts == Interrupts::OwnersOnly;
  int result = 0;
  if (const pid_t parent = tied_to.load(); parent != 0) {
    const std::optional<std::string> path = program_path(name);
    if (!path) {
      StartFailure failure = start_failure(ENOENT);
      failure.not_found = true;
      return failure;
    }
    TiedStart start{path->c_str(),     vector.data(),
                    null_input.get(),  output.write.get(),
                    error.write.get(), directory.empty() ? nullptr : directory.c_str(),
                    state->own_group,  parent};
    result = start_tied(start, state->id);
  } else {
    result = posix_spawnp(&state->id, name.c_str(), actions.get(), attributes.get(), vector.data(),
                          environ);
  }
  if (result != 0) {
    StartFailure failure = start_failure(result);
    // ENOENT is also what a working directory that has gone gives.
    failure.not_found = result == ENOENT && !on_path(name);
    return failure;
  }
  // The writing ends and the null device leave with this frame: from now on only the child
  // (and whatever it starts) holds them, so each pipe ends when the last of those has closed it.
  state->output = std::move(output.read);
  state->error = std::move(error.read);
  return ChildProcess(std::move(state));
}

std::optional<SystemError> ChildProcess::drain(
    const OutputSink& output, const OutputSink& error,
    std::optional<std::chrono::milliseconds> after_exit) {
  const std::unique_ptr<char[]> scratch(new char[scratch_size]);
  Capture captures[2] = {{std::move(state_->output), &output}, {std::move(state_->error), &error}};
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::chrono::steady_clock::time_point looked{};
  constexpr std::chrono::milliseconds look_every{100};
  for (;;) {
    pollfd waits[2] = {};
    Capture* polled[2] = {};
    nfds_t count = 0;
    for (Capture& capture : captures) {
      if (!capture.pipe.is_open()) continue;
      waits[count] = pollfd{capture.pipe.get(), POLLIN, 0};
      polled[count] = &capture;
      ++count;
    }
    if (count == 0) return std::nullopt;
    // With a limit after the child's end, it is looked for every tenth of a second.
    int timeout = -1;
    if (after_exit) {
      const auto now = std::chrono::steady_clock::now();
      // Not at every read: a child that writes a line at a time would make it a system call a
      // line.
      if (!deadline && now - looked >= look_every) {
        looked = now;
        if (has_ended(state_->id)) deadline = now + *after_exit;
      }
      if (deadline && now >= *deadline) {
        // What holds the pipes is the child's: in its own group, it goes with it.
        if (state_->own_group) ::kill(-state_->id, SIGKILL);
        return std::nullopt;
      }
      timeout = deadline
                    ? static_cast<int>(
                          std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count())
                    : static_cast<int>(look_every.count());
    }
    if (::poll(waits, count, timeout) < 0) {
      if (errno == EINTR) continue;
      return SystemError::last();
    }
    // A hang-up or an error is reported without POLLIN; the read then tells which it is.
    for (nfds_t index = 0; index < count; ++index) {
      if (waits[index].revents == 0) continue;
      auto more = polled[index]->read_some(scratch.get());
      if (!more) return more.error();
      if (!more.value()) polled[index]->pipe.reset();
    }
  }
}

Expected<ChildExit, SystemError> ChildProcess::wait() {
  // Waited for without reaping first, so that the id stays the child's while end() may use it.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(state_->id), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return SystemError::last();
  }
  const std::lock_guard guard(state_->lock);
  int status = 0;
  while (::waitpid(state_->id, &status, 0) < 0) {
    if (errno != EINTR) return SystemError::last();
  }
  state_->reaped = true;
  ChildExit exit;
  if (WIFEXITED(status)) exit.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
  return exit;
}

void ChildProcess::end() noexcept {
  const std::lock_guard guard(state_->lock);
  if (!state_->reaped) ::kill(state_->own_group ? -state_->id : state_->id, SIGTERM);
}

bool program_found(std::string_view program) { return on_path(program); }

void tie_children_to_this_process() { tied_to.store(::getpid()); }

}  // namespace gainscout
