#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "measure/command_line_quoting.hpp"
#include "measure/error_stream.hpp"
#include "measure/first_pass.hpp"
#include "measure/measurement_pass.hpp"
#include "measure/program_search.hpp"
#include "measure/windows_pipe_read.hpp"
#include "system/fatal_error.hpp"
#include "system/system_error.hpp"

namespace gainscout {
namespace {

constexpr DWORD pipe_buffer_size = 4096;
// More than the pipe holds, so that one read takes whatever has arrived.
constexpr std::size_t read_size = 16 * pipe_buffer_size;

// Owns one handle and closes it, on every path out of the pass.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) noexcept : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }

  HANDLE get() const noexcept { return handle_; }
  void close() noexcept {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The report names the caller's line, where the system call failed.
[[noreturn]] void fail_to_execute(const SystemError& error,
                                  SourceLocation location = SourceLocation::current()) {
  throw FatalError::context("Failed to execute ffmpeg process", error.structured(), location);
}

[[noreturn]] void fail_to_read(const SystemError& error,
                               SourceLocation location = SourceLocation::current()) {
  throw FatalError::generic(error.structured(), location);
}

std::wstring current_directory() {
  std::wstring directory(512, L'\0');
  for (;;) {
    const DWORD length =
        GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
    if (length == 0) throw FatalError::generic(SystemError::last().structured());
    // A length below the buffer's size is the path without its NUL; anything else is the size
    // the path needs, its NUL included. The directory may change between two calls, hence the
    // loop.
    if (length < directory.size()) {
      directory.resize(length);
      return directory;
    }
    directory.resize(length);
  }
}

// Held from the making of one child's inheritable handles until that child has them: another
// child, created by another thread in that span with inheritance on, would get them too, and a
// pipe whose writing end it held would not end when ffmpeg does. The program has one thread
// and creates one child, so the lock is never contended; since the handle list gives each child
// only its own handles, it is a second guard.
std::mutex& child_creation_lock() {
  static std::mutex lock;
  return lock;
}

SECURITY_ATTRIBUTES inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

Handle open_null_device() {
  SECURITY_ATTRIBUTES attributes = inheritable();
  Handle device(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (device.get() == INVALID_HANDLE_VALUE) fail_to_execute(SystemError::last());
  return device;
}

struct Pipe {
  Handle ours;    // reading end, overlapped
  Handle theirs;  // writing end, inheritable
};

// Anonymous pipes cannot be read asynchronously, so each stream gets a named pipe of its own.
// The name is unique to this process and this pipe; a pipe of that name made by anyone else
// makes the creation fail instead of connecting us to a stranger.
Pipe create_pipe() {
  static std::atomic<unsigned> serial{0};
  const std::wstring name = L"\\\\.\\pipe\\gainscout-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(serial.fetch_add(1));
  Pipe pipe;
  pipe.ours = Handle(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      pipe_buffer_size, pipe_buffer_size, 0, nullptr));
  if (pipe.ours.get() == INVALID_HANDLE_VALUE) fail_to_execute(SystemError::last());
  SECURITY_ATTRIBUTES attributes = inheritable();
  pipe.theirs = Handle(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (pipe.theirs.get() == INVALID_HANDLE_VALUE) fail_to_execute(SystemError::last());
  return pipe;
}

// An attribute list for one child's creation, with room for `count` attributes; deleted on
// every path out.
class AttributeList {
 public:
  explicit AttributeList(DWORD count) {
    SIZE_T size = 0;
    // Asked for the size only, the call fails, and says why: the buffer is too small.
    if (!InitializeProcThreadAttributeList(nullptr, count, 0, &size) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      fail_to_execute(SystemError::last());
    }
    storage_.resize(size);
    if (!InitializeProcThreadAttributeList(get(), count, 0, &size)) {
      fail_to_execute(SystemError::last());
    }
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList() { DeleteProcThreadAttributeList(get()); }

  LPPROC_THREAD_ATTRIBUTE_LIST get() noexcept {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

 private:
  std::vector<std::byte> storage_;
};

// A folder that a system call writes into a buffer, however long it is: `query` returns the
// length without the NUL, or the size it needs when the buffer is too small, or 0 on failure.
template <typename Query>
std::u16string queried_text(Query query) {
  std::u16string text(MAX_PATH, u'\0');
  for (;;) {
    const DWORD length =
        query(reinterpret_cast<wchar_t*>(text.data()), static_cast<DWORD>(text.size()));
    if (length == 0) return std::u16string();
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length + 1);
  }
}

std::u16string executable_folder() {
  // GetModuleFileNameW returns the size of the buffer when the path did not fit.
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return std::u16string();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(2 * path.size());
  }
  return path.substr(0, path.find_last_of(u"\\/") + 1);
}

// Finds ffmpeg.exe as the system's search would, but not in the current folder
// (program_search.hpp says why).
std::optional<std::wstring> find_ffmpeg() {
  ProgramFolders folders;
  folders.executable_folder = executable_folder();
  folders.system_folder =
      queried_text([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); });
  folders.windows_folder =
      queried_text([](wchar_t* buffer, DWORD size) { return GetWindowsDirectoryW(buffer, size); });
  folders.path_variable = queried_text(
      [](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(L"PATH", buffer, size); });
  for (const std::u16string& candidate : program_candidates(u"ffmpeg", folders)) {
    const std::wstring path(candidate.begin(), candidate.end());
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return path;
    }
  }
  return std::nullopt;
}

struct Child {
  Handle process;
  Handle output;  // our ends of the child's standard output and standard error
  Handle error;
};

Child start_child(const std::u16string& command_line, const std::wstring& directory) {
  // Not found anywhere fails as the system's own search would: not found.
  const std::optional<std::wstring> program = find_ffmpeg();
  if (!program) {
    throw FatalError::context("Failed to execute ffmpeg process",
                              SystemError(ERROR_FILE_NOT_FOUND).structured())
        .with_details(
            "note: gainscout runs ffmpeg.exe from its own folder, the system folders or the "
            "PATH, and none of them holds one: put the bin folder of an ffmpeg build for Windows "
            "on the PATH, or ffmpeg.exe beside gainscout.exe\n");
  }
  // CreateProcessW may write into the command line, and it needs the NUL at its end.
  std::vector<wchar_t> line(command_line.begin(), command_line.end());
  if (line.empty() || line.back() != L'\0') line.push_back(L'\0');

  const std::lock_guard guard(child_creation_lock());
  Handle input = open_null_device();
  Pipe output = create_pipe();
  Pipe error = create_pipe();

  // Inheritance on hands the child every inheritable handle of this process, its own standard
  // streams among them; the list narrows it to these three, as the POSIX child gets descriptors
  // 0 to 2 only. The list takes inheritable handles, each named once: these are, made here for
  // the child. It points into the array, which lives until the child is created.
  HANDLE inherited[] = {input.get(), output.theirs.get(), error.theirs.get()};
  AttributeList attributes(1);
  if (!UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    fail_to_execute(SystemError::last());
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.theirs.get();
  startup.StartupInfo.hStdError = error.theirs.get();
  startup.lpAttributeList = attributes.get();
  PROCESS_INFORMATION created{};
  // The program found, as the application name: the system's own search would look in the
  // current folder first. The command line still begins with the bare name "ffmpeg".
  if (!CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, TRUE,
                      EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, nullptr,
                      directory.c_str(), &startup.StartupInfo, &created)) {
    fail_to_execute(SystemError::last());
  }
  Handle thread(created.hThread);
  Child child;
  child.process = Handle(created.hProcess);
  thread.close();
  // Each pipe reports its end only once every copy of its writing end is closed, ours too.
  input.close();
  output.theirs.close();
  error.theirs.close();
  child.output = std::move(output.ours);
  child.error = std::move(error.ours);
  return child;
}

// One pipe being drained: at most one overlapped read in flight, into a fixed buffer of its own.
// What arrives on standard error goes to the line tail; standard output is read only so that
// ffmpeg never blocks on it, and its bytes are dropped as they come.
class PipeReader {
 public:
  PipeReader(HANDLE pipe, ErrorStream* tail) : pipe_(pipe), tail_(tail) {
    // Manual reset and signalled at the start, so that the first wait turns at once to
    // starting the first read.
    event_ = Handle(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    if (event_.get() == nullptr) fail_to_read(SystemError::last());
    overlapped_.hEvent = event_.get();
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // A read still in flight writes into the buffer until it completes: cancel it and wait for
  // that before the buffer goes.
  ~PipeReader() {
    if (pending_) {
      CancelIo(pipe_);
      DWORD ignored = 0;
      GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
    }
  }

  HANDLE event() const noexcept { return event_.get(); }

  // Takes the bytes of the read in flight, waiting for them if need be. False at the pipe's end.
  bool finish_read() {
    if (!pending_) return true;
    DWORD length = 0;
    const BOOL done = GetOverlappedResult(pipe_, &overlapped_, &length, TRUE);
    pending_ = false;
    const DWORD error = done ? 0 : GetLastError();
    switch (interpret_pipe_read(length, error)) {
      case PipeReadResult::Data:
        if (tail_ != nullptr) tail_->feed(std::string_view(buffer_.data(), length));
        return true;
      case PipeReadResult::ReadOn: return true;
      case PipeReadResult::End: return false;
      case PipeReadResult::Failed: break;
    }
    fail_to_read(SystemError(static_cast<std::int32_t>(error)));
  }

  // Starts the next read. A read that completes at once leaves the event signalled and is
  // taken by the next finish_read like any other. False at the pipe's end.
  bool start_read() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    if (!ReadFile(pipe_, buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr,
                  &overlapped_)) {
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING) {
        if (interpret_pipe_read(0, error) == PipeReadResult::End) return false;
        fail_to_read(SystemError(static_cast<std::int32_t>(error)));
      }
    }
    pending_ = true;
    return true;
  }

  void drain() {
    while (finish_read() && start_read()) {
    }
  }

 private:
  HANDLE pipe_;
  ErrorStream* tail_;  // none for standard output
  Handle event_;
  OVERLAPPED overlapped_{};
  std::vector<char> buffer_ = std::vector<char>(read_size);
  bool pending_ = false;
};

// Both pipes are read at once from this one thread, so that ffmpeg never stalls on a full pipe
// while the other one is waited for.
void drain_both(PipeReader& output, PipeReader& error) {
  const HANDLE events[2] = {output.event(), error.event()};
  for (;;) {
    const DWORD signalled = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (signalled != WAIT_OBJECT_0 && signalled != WAIT_OBJECT_0 + 1) {
      fail_to_read(SystemError::last());
    }
    PipeReader& ready = signalled == WAIT_OBJECT_0 ? output : error;
    PipeReader& other = signalled == WAIT_OBJECT_0 ? error : output;
    if (!ready.finish_read() || !ready.start_read()) {
      other.drain();
      return;
    }
  }
}

}  // namespace

DiagnosticTail run_measurement_pass(const RunSettings& settings) {
  const std::wstring directory = current_directory();
  const std::vector<std::string> arguments = first_pass_arguments(settings);
  Child child = start_child(build_command_line("ffmpeg", arguments), directory);

  ErrorStream tail(settings.input, terminal_progress_meter());
  {
    PipeReader output(child.output.get(), nullptr);
    PipeReader error(child.error.get(), &tail);
    drain_both(output, error);
  }

  if (WaitForSingleObject(child.process.get(), INFINITE) != WAIT_OBJECT_0) {
    fail_to_execute(SystemError::last());
  }
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(child.process.get(), &exit_code)) fail_to_execute(SystemError::last());
  // The child's status tells nothing that its standard error does not: ffmpeg that fails on
  // the input leaves no report there, and the report stage says so.
  (void)exit_code;
  return tail.finish();
}

}  // namespace gainscout
