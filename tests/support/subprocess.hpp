#pragma once

// Runs a program the way a user's shell would, for the tests that need a real process: exit
// statuses, what reaches each stream, closed and failing streams. POSIX only.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace gainscout::testing {

// What a standard stream of the child is connected to.
enum class Stream {
  Captured,    // a pipe the test reads to its end
  Closed,      // no descriptor at all
  Full,        // /dev/full: every write fails with ENOSPC
  ReaderGone,  // a pipe whose reading end is already closed
};

struct ProcessResult {
  int exit_status = -1;  // the status when the process exited, else -1
  int signal = 0;        // the signal that ended it, else 0
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string program;
  std::vector<std::string> arguments;              // argument zero first
  std::map<std::string, std::string> environment;  // set on top of this process's environment
  Stream out = Stream::Captured;
  Stream err = Stream::Captured;
  std::string directory;  // empty: this process's
};

inline ProcessResult run_process(const ProcessOptions& options) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  auto connect = [&](Stream stream, int target, int(&pipe_ends)[2]) {
    switch (stream) {
      case Stream::Captured:
      case Stream::ReaderGone:
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], target);
        if (stream == Stream::ReaderGone) {
          close(pipe_ends[0]);
          pipe_ends[0] = -1;
        }
        break;
      case Stream::Closed: posix_spawn_file_actions_addclose(&actions, target); break;
      case Stream::Full:
        posix_spawn_file_actions_addopen(&actions, target, "/dev/full", O_WRONLY, 0);
        break;
    }
  };
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  connect(options.out, 1, out_pipe);
  connect(options.err, 2, err_pipe);
  if (!options.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  }

  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) environment[name] = value;
  std::vector<std::string> environment_texts;
  for (const auto& [name, value] : environment) environment_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : environment_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, options.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  for (int end : {out_pipe[1], err_pipe[1]}) {
    if (end >= 0) close(end);
  }
  if (spawned != 0) throw std::runtime_error("cannot start " + options.program);

  ProcessResult result;
  struct Capture {
    int descriptor;
    std::string* text;
  };
  std::vector<Capture> open_captures;
  if (out_pipe[0] >= 0) open_captures.push_back({out_pipe[0], &result.out});
  if (err_pipe[0] >= 0) open_captures.push_back({err_pipe[0], &result.err});
  while (!open_captures.empty()) {
    std::vector<pollfd> polled;
    for (const Capture& capture : open_captures) polled.push_back({capture.descriptor, POLLIN, 0});
    if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) break;
    for (std::size_t index = polled.size(); index-- > 0;) {
      if (polled[index].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = read(polled[index].fd, buffer, sizeof buffer);
      if (got > 0) {
        open_captures[index].text->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(polled[index].fd);
        open_captures.erase(open_captures.begin() + static_cast<std::ptrdiff_t>(index));
      }
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace gainscout::testing
