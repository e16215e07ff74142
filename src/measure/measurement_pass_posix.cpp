#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "measure/error_stream.hpp"
#include "measure/first_pass.hpp"
#include "measure/measurement_pass.hpp"
#include "system/fatal_error.hpp"
#include "system/system_error.hpp"

extern char** environ;

namespace gainscout {
namespace {

constexpr std::string_view start_failure = "Failed to execute ffmpeg process";
constexpr std::size_t scratch_size = 64 * 1024;

FatalError failed_to_start(SystemError error, SourceLocation location = SourceLocation::current()) {
  return FatalError::context(start_failure, error.structured(), location);
}

// Beneath the report when no ffmpeg is on the PATH: what gainscout runs, and how to get it.
constexpr std::string_view not_found_note =
    "note: gainscout runs ffmpeg from the PATH, and no folder on it holds one: install ffmpeg "
    "(on Debian and Ubuntu: sudo apt install ffmpeg) or put the folder that holds it on the "
    "PATH\n";

// Whether the search of PATH can find a program of that name, as execvp searches it (an empty
// entry is the current directory). Asked only after a start failed, to tell a missing ffmpeg
// from a working directory that has gone.
bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/bin:/usr/bin";
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    std::string candidate(folder.empty() ? std::string_view(".") : folder);
    candidate += '/';
    candidate += name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// One descriptor, closed when its owner goes, on every path out of the pass.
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

// Every descriptor of the pass is created close-on-exec in the same call that creates it, so
// none of them reaches ffmpeg except as the three standard descriptors the spawn sets up, and
// no other child started at the same moment could inherit one. That is also why the POSIX
// side needs no lock around child creation.
Pipe open_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw failed_to_start(SystemError::last());
  return Pipe{Descriptor(ends[0]), Descriptor(ends[1])};
}

class SpawnActions {
 public:
  SpawnActions() {
    if (int error = posix_spawn_file_actions_init(&actions_); error != 0) {
      throw failed_to_start(SystemError(error));
    }
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }

  // dup2 in the child gives the copy no close-on-exec flag: it survives the exec as 0, 1 or 2.
  void give(int descriptor, int as) {
    check(posix_spawn_file_actions_adddup2(&actions_, descriptor, as));
  }
  void change_directory(const std::string& directory) {
    check(posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str()));
  }
  const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

 private:
  static void check(int error) {
    if (error != 0) throw failed_to_start(SystemError(error));
  }
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    if (int error = posix_spawnattr_init(&attributes_); error != 0) {
      throw failed_to_start(SystemError(error));
    }
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

  // This program ignores SIGPIPE, and an ignored signal stays ignored across exec; ffmpeg gets
  // the disposition and the empty signal mask that a program started from a shell has.
  void restore_default_signals() {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t mask;
    sigemptyset(&mask);
    check(posix_spawnattr_setsigdefault(&attributes_, &defaults));
    check(posix_spawnattr_setsigmask(&attributes_, &mask));
    check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  }
  const posix_spawnattr_t* get() const noexcept { return &attributes_; }

 private:
  static void check(int error) {
    if (error != 0) throw failed_to_start(SystemError(error));
  }
  posix_spawnattr_t attributes_;
};

// The absolute path of the current directory, however long it is.
std::string current_directory() {
  std::string buffer(512, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) throw FatalError::generic(SystemError::last().structured());
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

struct Child {
  pid_t id;
  Descriptor output;
  Descriptor error;
};

Child start_ffmpeg(const std::string& directory, std::vector<std::string> arguments) {
  Descriptor null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null_input.is_open()) throw failed_to_start(SystemError::last());
  Pipe output = open_pipe();
  Pipe error = open_pipe();

  SpawnActions actions;
  actions.give(null_input.get(), STDIN_FILENO);
  actions.give(output.write.get(), STDOUT_FILENO);
  actions.give(error.write.get(), STDERR_FILENO);
  actions.change_directory(directory);
  SpawnAttributes attributes;
  attributes.restore_default_signals();

  std::string program = "ffmpeg";
  std::vector<char*> words;
  words.reserve(arguments.size() + 2);
  words.push_back(program.data());
  for (std::string& argument : arguments) words.push_back(argument.data());
  words.push_back(nullptr);

  // posix_spawnp searches PATH for the bare name as execvp does, and reports a failure of the
  // search, the directory change or the exec as its result (not in errno).
  pid_t id = 0;
  const int result =
      posix_spawnp(&id, program.c_str(), actions.get(), attributes.get(), words.data(), environ);
  if (result != 0) {
    FatalError failure = failed_to_start(SystemError(result));
    if (result == ENOENT && !on_path(program))
      throw std::move(failure).with_details(std::string(not_found_note));
    throw failure;
  }
  // The writing ends, and the null device, leave with this frame: from now on only ffmpeg (and
  // whatever it starts) holds them, so each pipe ends when the last of those has closed it.
  return Child{id, std::move(output.read), std::move(error.read)};
}

// One of the child's output pipes. What arrives on standard error goes to the line tail, which
// keeps only what the report needs; standard output is read only so that ffmpeg never blocks on
// it, and its bytes are dropped as they come.
struct Capture {
  Capture(Descriptor from, ErrorStream* keeper) noexcept : pipe(std::move(from)), tail(keeper) {}

  Descriptor pipe;
  ErrorStream* tail;  // none for standard output

  // One read into the scratch buffer; false once the pipe has reached its end.
  bool read_some(std::span<char> scratch) {
    for (;;) {
      const ssize_t count = ::read(pipe.get(), scratch.data(), scratch.size());
      if (count > 0) {
        if (tail != nullptr)
          tail->feed(std::string_view(scratch.data(), static_cast<std::size_t>(count)));
        return true;
      }
      if (count == 0) return false;
      if (errno != EINTR) throw FatalError::generic(SystemError::last().structured());
    }
  }
};

// Reads both pipes until both have ended, whichever has data first, so that ffmpeg never
// stalls on a full pipe while this program waits on the other one. One read at a time, so one
// scratch buffer serves both; 64 KiB is more than a pipe holds by default.
void drain(Capture& output, Capture& error) {
  const std::unique_ptr<char[]> scratch(new char[scratch_size]);
  Capture* captures[2] = {&output, &error};
  pollfd waits[2] = {};
  for (;;) {
    nfds_t count = 0;
    Capture* polled[2] = {};
    for (Capture* capture : captures) {
      if (!capture->pipe.is_open()) continue;
      waits[count] = pollfd{capture->pipe.get(), POLLIN, 0};
      polled[count] = capture;
      ++count;
    }
    if (count == 0) return;
    if (::poll(waits, count, -1) < 0) {
      if (errno == EINTR) continue;
      throw FatalError::generic(SystemError::last().structured());
    }
    // A hang-up or an error is reported without POLLIN; the read then tells which it is.
    for (nfds_t index = 0; index < count; ++index) {
      if (waits[index].revents == 0) continue;
      if (!polled[index]->read_some(std::span<char>(scratch.get(), scratch_size))) {
        polled[index]->pipe.reset();
      }
    }
  }
}

// ffmpeg's exit status, or the signal that ended it, says nothing the report does not: it is
// collected so that no zombie is left, then dropped.
void wait_for(pid_t id) {
  int status = 0;
  while (::waitpid(id, &status, 0) < 0) {
    if (errno != EINTR) throw failed_to_start(SystemError::last());
  }
}

}  // namespace

DiagnosticTail run_measurement_pass(const RunSettings& settings) {
  const std::string directory = current_directory();
  Child child = start_ffmpeg(directory, first_pass_arguments(settings));
  ErrorStream tail(settings.input, terminal_progress_meter());
  Capture output(std::move(child.output), nullptr);
  Capture error(std::move(child.error), &tail);
  drain(output, error);
  wait_for(child.id);
  return tail.finish();
}

}  // namespace gainscout
