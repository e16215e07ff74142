// Stands in for ffmpeg in the tests of the measurement pass and of the whole program. It is
// started exactly as ffmpeg would be and is steered by environment variables, all optional; an
// empty value counts as unset, so that a test can switch off what its caller's environment set:
//
//   FAKE_FFMPEG_RECORD=path         write how it was started to path (read by
//                                   fake_ffmpeg_record.hpp): every argument, the working
//                                   directory, the state of standard input and, where the
//                                   system lists them, the open descriptors, whether SIGPIPE
//                                   is ignored and which signals are blocked; on Windows the
//                                   command line as the system handed it over, and the
//                                   arguments as CommandLineToArgvW splits it, and the path of
//                                   the program file that runs. The file's
//                                   presence also tells that the fake was started at all
//   FAKE_FFMPEG_HANDLE=value        (Windows) record what that handle value names in this
//                                   process at the start: "none" when it is no handle here,
//                                   the path of the file when it names one, else "other"; a
//                                   handle that the starter passed on keeps its value
//   FAKE_FFMPEG_STDERR_BYTES=n      write n bytes of typical warning lines to standard error,
//   FAKE_FFMPEG_STDERR_FILE=path    then the contents of the file
//   FAKE_FFMPEG_STDOUT_BYTES=n      the same for standard output; both streams are written in
//   FAKE_FFMPEG_STDOUT_FILE=path    turns, so a reader that waits on one fills the other
//   FAKE_FFMPEG_STDERR_PACE=ms      write the file of FAKE_FFMPEG_STDERR_FILE last, in pieces that
//                                   end at each carriage return, waiting ms milliseconds before
//                                   each of them, as ffmpeg redraws its stats line
//   FAKE_FFMPEG_LINES_FILE=path     the n bytes repeat this file's contents instead of the
//                                   typical warning lines (cut anywhere, as `head -c` cuts
//                                   `yes`), for one kind of line or bytes that no variable holds
//   FAKE_FFMPEG_GRANDCHILD=ms       (POSIX) leave a process behind that holds both pipes for
//                                   ms milliseconds, then writes one last line to standard
//                                   error ("grandchild: last line")
//   FAKE_FFMPEG_GRANDCHILD_STDERR_FILE=path
//                                   what that process writes instead of its line: the file's
//                                   contents, as when ffmpeg leaves the report to a process
//                                   that outlives it
//   FAKE_FFMPEG_EMPTY_WRITES=n      first write 0 bytes n times to each stream, through the
//                                   system's own write (on a Windows pipe the reader's ReadFile
//                                   may then complete with 0 bytes)
//   FAKE_FFMPEG_SIGNAL=number       end by that signal once everything is written
//   FAKE_FFMPEG_EXIT=status         otherwise end with that status (0 by default; on Windows
//                                   any 32-bit exit code, such as that of a crash)

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "file_bytes.hpp"
#include "warning_lines.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <dirent.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// The value of a setting, or null when it is unset or empty.
const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0' ? nullptr : value;
}

std::size_t size_setting(const char* name) {
  const char* value = setting(name);
  return value == nullptr ? 0 : static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
}

std::string file_contents(const char* path) { return gainscout::testing::read_file_bytes(path); }

#ifdef _WIN32
std::string utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
  bytes.pop_back();  // the NUL
  return bytes;
}

// The C runtime's argv holds the arguments in the ANSI code page, which loses every character
// outside it; the system's own splitting of the wide command line keeps them all.
std::vector<std::string> arguments(int, char**) {
  std::vector<std::string> words;
  int count = 0;
  if (wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int index = 0; index < count; ++index) words.push_back(utf8(split[index]));
    LocalFree(split);
  }
  return words;
}

std::string command_line() { return utf8(GetCommandLineW()); }

std::string program_file() {
  wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  return length == 0 || length == 32768 ? std::string() : utf8(path);
}

void write_nothing(std::FILE* stream) {
  const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD written = 0;
  WriteFile(handle, "", 0, &written, nullptr);
}

std::string standard_input_state() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return "none";
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode)) return "console";
  // A pipe whose writer is still there would block a plain read.
  DWORD available = 0;
  if (GetFileType(input) == FILE_TYPE_PIPE &&
      PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
    return "waiting";
  }
  char byte;
  DWORD count = 0;
  if (!ReadFile(input, &byte, 1, &count, nullptr)) {
    return GetLastError() == ERROR_BROKEN_PIPE ? "end of file" : "error";
  }
  return count == 0 ? "end of file" : "data";
}

std::vector<int> open_descriptors() { return {}; }

std::string handle_state(const char* value) {
  const auto handle =
      reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(value, nullptr, 10)));
  DWORD flags = 0;
  if (!GetHandleInformation(handle, &flags)) return "none";
  // The value may have been given to a handle of this process's own; its file tells them apart.
  wchar_t path[32768];
  const DWORD length = GetFinalPathNameByHandleW(handle, path, 32768, FILE_NAME_NORMALIZED);
  return length == 0 || length >= 32768 ? "other" : utf8(path);
}

void add_signal_state(std::string&) {}

void leave_grandchild(unsigned, const std::string&) {}
#else
std::string standard_input_state() {
  // A pipe or terminal left open by mistake would block a plain read: give it a moment only.
  pollfd wait{STDIN_FILENO, POLLIN, 0};
  if (::poll(&wait, 1, 200) <= 0) return "waiting";
  char byte;
  const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
  if (count == 0) return "end of file";
  return count > 0 ? "data" : "error";
}

std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string command_line() { return {}; }

std::vector<int> open_descriptors() {
  std::vector<int> descriptors;
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr) return descriptors;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    const int descriptor = std::atoi(entry->d_name);
    if (descriptor != ::dirfd(directory)) descriptors.push_back(descriptor);
  }
  ::closedir(directory);
  std::sort(descriptors.begin(), descriptors.end());
  return descriptors;
}

void add(std::string& record, const std::string& key, const std::string& value);

void add_signal_state(std::string& record) {
  struct sigaction pipe_action {};
  ::sigaction(SIGPIPE, nullptr, &pipe_action);
  add(record, "sigpipe", pipe_action.sa_handler == SIG_IGN ? "ignored" : "default");
  sigset_t blocked;
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  for (int number = 1; number < NSIG; ++number) {
    if (::sigismember(&blocked, number) == 1) add(record, "blocked", std::to_string(number));
  }
}

std::string program_file() { return {}; }

std::string handle_state(const char*) { return {}; }

void write_nothing(std::FILE* stream) { (void)::write(::fileno(stream), "", 0); }

void leave_grandchild(unsigned milliseconds, const std::string& text) {
  if (::fork() != 0) return;
  ::usleep(milliseconds * 1000);
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t count = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (count <= 0) break;
    written += static_cast<std::size_t>(count);
  }
  ::_exit(0);
}
#endif

void add(std::string& record, const std::string& key, const std::string& value) {
  record += key + ' ' + std::to_string(value.size()) + '\n' + value + '\n';
}

void write_record(const char* path, int argc, char** argv) {
  // Taken first, before this program opens anything of its own.
  const std::vector<int> descriptors = open_descriptors();
  const char* handle_value = setting("FAKE_FFMPEG_HANDLE");
  const std::string handle = handle_value == nullptr ? std::string() : handle_state(handle_value);
  std::string record;
  for (const std::string& argument : arguments(argc, argv)) add(record, "argument", argument);
  if (const std::string line = command_line(); !line.empty()) add(record, "command_line", line);
  if (const std::string program = program_file(); !program.empty()) add(record, "program", program);
  // UTF-8 on every platform, whatever the system's narrow code page.
  const std::u8string directory = std::filesystem::current_path().u8string();
  add(record, "directory", std::string(directory.begin(), directory.end()));
  add(record, "input", standard_input_state());
  for (const int descriptor : descriptors) add(record, "descriptor", std::to_string(descriptor));
  if (!handle.empty()) add(record, "handle", handle);
  add_signal_state(record);
  if (std::FILE* file = std::fopen(path, "wb")) {
    std::fwrite(record.data(), 1, record.size(), file);
    std::fclose(file);
  }
}

// What one stream is to carry: generated lines, then a file's contents.
class Stream {
 public:
  Stream(std::FILE* to, const char* bytes_setting, const char* file_setting)
      : to_(to), generated_(size_setting(bytes_setting)) {
    if (const char* path = setting(file_setting)) file_ = file_contents(path);
  }

  bool done() const { return failed_ || written_ == generated_ + file_.size(); }

  // Writes the next piece of at most `most` bytes; `lines` holds `block` repeated past `most`
  // bytes, so any stretch of that length starts within its first block.
  void write_some(std::size_t most, std::string_view block, const std::string& lines) {
    if (done()) return;
    const char* from = nullptr;
    std::size_t count = 0;
    if (written_ < generated_) {
      from = lines.data() + written_ % block.size();
      count = std::min(most, generated_ - written_);
    } else {
      from = file_.data() + (written_ - generated_);
      count = std::min(most, file_.size() - (written_ - generated_));
    }
    if (std::fwrite(from, 1, count, to_) != count) failed_ = true;
    written_ += count;
  }

 private:
  std::FILE* to_;
  std::size_t generated_;
  std::string file_;
  std::size_t written_ = 0;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);

  if (const char* path = setting("FAKE_FFMPEG_RECORD")) write_record(path, argc, argv);
  if (setting("FAKE_FFMPEG_GRANDCHILD") != nullptr) {
    const char* path = setting("FAKE_FFMPEG_GRANDCHILD_STDERR_FILE");
    leave_grandchild(static_cast<unsigned>(size_setting("FAKE_FFMPEG_GRANDCHILD")),
                     path == nullptr ? "grandchild: last line\n" : file_contents(path));
  }

  for (std::size_t count = size_setting("FAKE_FFMPEG_EMPTY_WRITES"); count > 0; --count) {
    write_nothing(stdout);
    write_nothing(stderr);
  }

  constexpr std::size_t piece = 64 * 1024;
  std::string block(gainscout::testing::typical_warning_block());
  if (const char* path = setting("FAKE_FFMPEG_LINES_FILE")) {
    // An empty or unreadable file would repeat nothing; the typical lines stay then.
    if (std::string contents = file_contents(path); !contents.empty()) block = std::move(contents);
  }
  const std::string lines = gainscout::testing::repeated(block, piece + block.size());
  Stream output(stdout, "FAKE_FFMPEG_STDOUT_BYTES", "FAKE_FFMPEG_STDOUT_FILE");
  const std::size_t pace = size_setting("FAKE_FFMPEG_STDERR_PACE");
  Stream error(stderr, "FAKE_FFMPEG_STDERR_BYTES", pace == 0 ? "FAKE_FFMPEG_STDERR_FILE" : "");
  while (!output.done() || !error.done()) {
    output.write_some(piece, block, lines);
    error.write_some(piece, block, lines);
  }
  if (const char* path = setting("FAKE_FFMPEG_STDERR_FILE"); path != nullptr && pace != 0) {
    const std::string text = file_contents(path);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\r', at), text.size() - 1) + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(pace));
      if (std::fwrite(text.data() + at, 1, end - at, stderr) != end - at) break;
      at = end;
    }
  }

  if (const char* signal = setting("FAKE_FFMPEG_SIGNAL")) {
    const int number = std::atoi(signal);
    std::signal(number, SIG_DFL);
    std::raise(number);
  }
  const char* status = setting("FAKE_FFMPEG_EXIT");
  return status == nullptr ? 0 : static_cast<int>(std::strtoul(status, nullptr, 10));
}
