#include <fcntl.h>
#include <unistd.h>
#include <csignal>

#include "system/process_start.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {

void repair_process_state() {
  // A standard descriptor that the parent closed would otherwise be taken by the first file or
  // pipe this program opens: gainscout-folder's report file would get the lines meant for
  // standard output mixed into it, or a child's pipe the lines meant for people. Occupying it
  // with the null device keeps the rule that a missing stream swallows what is written.
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1) {
      const int null_device = open("/dev/null", O_RDWR);
      if (null_device != descriptor && null_device >= 0) close(null_device);
    }
  }
  // Writes to a pipe whose reader has gone report EPIPE instead of killing the process; the
  // child gets the default disposition back.
  std::signal(SIGPIPE, SIG_IGN);
  // A parent that ignores SIGCHLD would make the kernel reap ffmpeg on its own, and waiting for
  // it would fail after a good run.
  std::signal(SIGCHLD, SIG_DFL);
}

std::vector<ArgumentWord> read_argument_words(int argc, char** argv) {
  std::vector<ArgumentWord> words;
  words.reserve(static_cast<std::size_t>(argc));
  for (int index = 0; index < argc; ++index) {
    std::string word(argv[index]);
    if (is_valid_utf8(word)) {
      words.emplace_back(std::move(word));
    } else {
      words.emplace_back(std::nullopt);
    }
  }
  return words;
}

}  // namespace gainscout
