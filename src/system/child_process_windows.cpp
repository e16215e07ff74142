#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/child_process.hpp"
#include "system/command_line_quoting.hpp"
#include "system/program_search.hpp"
#include "system/windows_pipe_read.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

constexpr DWORD pipe_buffer_size = 4096;
// More than the pipe holds, so that one read takes whatever has arrived.
constexpr std::size_t read_size = 16 * pipe_buffer_size;

// Owns one handle and closes it.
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
  bool is_valid() const noexcept { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void close() noexcept {
    if (is_valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

std::wstring to_wide(std::string_view text) {
  std::u16string units(text.size(), u'\0');
  units.resize(utf8_to_utf16(text, units));
  return std::wstring(units.begin(), units.end());
}

StartFailure start_failure(DWORD error) {
  return StartFailure{StartFailure::Stage::Start, SystemError(static_cast<std::int32_t>(error))};
}

Expected<std::wstring, SystemError> current_wide_directory() {
  std::wstring directory(512, L'\0');
  for (;;) {
    const DWORD length =
        GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
    if (length == 0) return SystemError::last();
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
// pipe whose writing end it held would not end when its own child does. The handle list gives
// each child only its own handles, so this is a second guard.
std::mutex& child_creation_lock() {
  static std::mutex lock;
  return lock;
}

// The Job object that ties every child to this program's life, once asked for.
std::atomic<HANDLE> children_job{nullptr};

SECURITY_ATTRIBUTES inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

struct Pipe {
  Handle ours;    // reading end, overlapped
  Handle theirs;  // writing end, inheritable
};

// Anonymous pipes cannot be read asynchronously, so each stream gets a named pipe of its own.
// The name is unique to this process and this pipe; a pipe of that name made by anyone else
// makes the creation fail instead of connecting us to a stranger.
bool create_pipe(Pipe& pipe) {
  static std::atomic<unsigned> serial{0};
  const std::wstring name = L"\\\\.\\pipe\\gainscout-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(serial.fetch_add(1));
  pipe.ours = Handle(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      pipe_buffer_size, pipe_buffer_size, 0, nullptr));
  if (!pipe.ours.is_valid()) return false;
  SECURITY_ATTRIBUTES attributes = inheritable();
  pipe.theirs = Handle(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  return pipe.theirs.is_valid();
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
      error_ = GetLastError();
      return;
    }
    storage_.resize(size);
    if (!InitializeProcThreadAttributeList(get(), count, 0, &size)) {
      error_ = GetLastError();
      return;
    }
    initialized_ = true;
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList() {
    if (initialized_) DeleteProcThreadAttributeList(get());
  }

  DWORD error() const noexcept { return error_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() noexcept {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

 private:
  std::vector<std::byte> storage_;
  DWORD error_ = 0;
  bool initialized_ = false;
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

// Finds NAME.exe as the system's search would, but not in the current folder
// (program_search.hpp says why).
std::optional<std::wstring> find_program(std::string_view name) {
  ProgramFolders folders;
  folders.executable_folder = executable_folder();
  folders.system_folder =
      queried_text([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); });
  folders.windows_folder =
      queried_text([](wchar_t* buffer, DWORD size) { return GetWindowsDirectoryW(buffer, size); });
  folders.path_variable = queried_text(
      [](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(L"PATH", buffer, size); });
  const std::wstring wide_name = to_wide(name);
  const std::u16string units(wide_name.begin(), wide_name.end());
  for (const std::u16string& candidate : program_candidates(units, folders)) {
    const std::wstring path(candidate.begin(), candidate.end());
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return path;
    }
  }
  return std::nullopt;
}

// One pipe being drained: at most one overlapped read in flight, into a fixed buffer of its own.
class PipeReader {
 public:
  PipeReader(HANDLE pipe, const OutputSink& sink) : pipe_(pipe), sink_(sink) {
    // Manual reset and signalled at the start, so that the first wait turns at once to
    // starting the first read.
    event_ = Handle(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    if (!event_.is_valid()) error_ = GetLastError();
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
  // The error that stopped the reading, or 0.
  DWORD error() const noexcept { return error_; }

  // Takes the bytes of the read in flight, waiting for them if need be. False at the pipe's end
  // and on a failure.
  bool finish_read() {
    if (error_ != 0) return false;
    if (!pending_) return true;
    DWORD length = 0;
    const BOOL done = GetOverlappedResult(pipe_, &overlapped_, &length, TRUE);
    pending_ = false;
    const DWORD error = done ? 0 : GetLastError();
    switch (interpret_pipe_read(length, error)) {
      case PipeReadResult::Data:
        if (sink_) sink_(std::string_view(buffer_.data(), length));
        return true;
      case PipeReadResult::ReadOn: return true;
      case PipeReadResult::End: return false;
      case PipeReadResult::Failed: break;
    }
    error_ = error;
    return false;
  }

  // Starts the next read. A read that completes at once leaves the event signalled and is
  // taken by the next finish_read like any other. False at the pipe's end and on a failure.
  bool start_read() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    if (!ReadFile(pipe_, buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr,
                  &overlapped_)) {
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING) {
        if (interpret_pipe_read(0, error) != PipeReadResult::End) error_ = error;
        return false;
      }
    }
    pending_ = true;
    return true;
  }

 private:
  HANDLE pipe_;
  const OutputSink& sink_;
  Handle event_;
  OVERLAPPED overlapped_{};
  std::vector<char> buffer_ = std::vector<char>(read_size);
  bool pending_ = false;
  DWORD error_ = 0;
};

}  // namespace

struct ChildProcess::State {
  Handle process;
  Handle output;  // our ends of the child's standard output and standard error
  Handle error;
  // Guards `ended`: TerminateProcess from another thread needs the handle still open.
  std::mutex lock;
  bool ended = false;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() {
  if (!state_) return;
  {
    const std::lock_guard guard(state_->lock);
    if (state_->ended) return;
  }
  state_->output.close();
  state_->error.close();
  end();
  (void)wait();
}

Expected<ChildProcess, StartFailure> ChildProcess::start(std::string_view program,
                                                         const std::vector<std::string>& arguments,
                                                         std::string directory,
                                                         Interrupts interrupts) {
  // None: the child's is this program's.
  const std::wstring folder = to_wide(directory);
  // Not found anywhere fails as the system's own search would: not found.
  const std::optional<std::wstring> path = find_program(program);
  if (!path) {
    StartFailure failure = start_failure(ERROR_FILE_NOT_FOUND);
    failure.not_found = true;
    return failure;
  }
  const std::u16string command_line = build_command_line(program, arguments);
  // CreateProcessW may write into the command line, and it needs the NUL at its end.
  std::vector<wchar_t> line(command_line.begin(), command_line.end());
  if (line.empty() || line.back() != L'\0') line.push_back(L'\0');

  const std::lock_guard guard(child_creation_lock());
  SECURITY_ATTRIBUTES null_attributes = inheritable();
  Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &null_attributes, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input.is_valid()) return start_failure(GetLastError());
  Pipe output, error;
  if (!create_pipe(output) || !create_pipe(error)) return start_failure(GetLastError());

  // Inheritance on hands the child every inheritable handle of this process, its own standard
  // streams among them; the list narrows it to these three, as the POSIX child gets descriptors
  // 0 to 2 only. The list takes inheritable handles, each named once: these are, made here for
  // the child. It points into the array, which lives until the child is created.
  HANDLE inherited[] = {input.get(), output.theirs.get(), error.theirs.get()};
  AttributeList attributes(1);
  if (attributes.error() != 0) return start_failure(attributes.error());
  if (!UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    return start_failure(GetLastError());
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.theirs.get();
  startup.StartupInfo.hStdError = error.theirs.get();
  startup.lpAttributeList = attributes.get();
  // A child that is to share the program's end is created suspended and runs only once it is in
  // the job, so that nothing it starts escapes it.
  const HANDLE job = children_job.load();
  DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
  if (job != nullptr) flags |= CREATE_SUSPENDED;
  if (interrupts == Interrupts::OwnersOnly) flags |= CREATE_NEW_PROCESS_GROUP;
  PROCESS_INFORMATION created{};
  // The program found, as the application name: the system's own search would look in the
  // current folder first. The command line still begins with the bare name.
  if (!CreateProcessW(path->c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &created)) {
    return start_failure(GetLastError());
  }
  Handle thread(created.hThread);
  auto state = std::make_unique<State>();
  state->process = Handle(created.hProcess);
  if (job != nullptr) {
    if (!AssignProcessToJobObject(job, state->process.get())) {
      const DWORD failure = GetLastError();
      TerminateProcess(state->process.get(), 1);
      return start_failure(failure);
    }
    ResumeThread(thread.get());
  }
  thread.close();
  // Each pipe reports its end only once every copy of its writing end is closed, ours too.
  input.close();
  output.theirs.close();
  error.theirs.close();
  state->output = std::move(output.ours);
  state->error = std::move(error.ours);
  return ChildProcess(std::move(state));
}

std::optional<SystemError> ChildProcess::drain(
    const OutputSink& output, const OutputSink& error,
    std::optional<std::chrono::milliseconds> after_exit) {
  PipeReader out(state_->output.get(), output);
  PipeReader err(state_->error.get(), error);
  if (out.error() != 0 || err.error() != 0) {
    return SystemError(static_cast<std::int32_t>(out.error() != 0 ? out.error() : err.error()));
  }
  // Both pipes are read at once from this one thread, so that the child never stalls on a full
  // pipe while the other one is waited for; with a limit after the child's end, the child is
  // waited for beside them.
  PipeReader* readers[2] = {&out, &err};
  bool open[2] = {true, true};
  std::optional<std::chrono::steady_clock::time_point> deadline;
  for (;;) {
    HANDLE handles[3] = {};
    std::size_t reader_of[2] = {};
    DWORD count = 0;
    for (std::size_t at = 0; at < 2; ++at) {
      if (!open[at]) continue;
      reader_of[count] = at;
      handles[count++] = readers[at]->event();
    }
    if (count == 0) break;
    DWORD waited = count;
    DWORD timeout = INFINITE;
    if (after_exit && !deadline) handles[waited++] = state_->process.get();
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      timeout = static_cast<DWORD>(std::max<std::int64_t>(left.count(), 0));
    }
    const DWORD signalled = WaitForMultipleObjects(waited, handles, FALSE, timeout);
    // What holds the pipes after the child's end is left to the job.
    if (signalled == WAIT_TIMEOUT) break;
    if (signalled == WAIT_OBJECT_0 + count && waited > count) {
      deadline = std::chrono::steady_clock::now() + *after_exit;
      continue;
    }
    if (signalled >= WAIT_OBJECT_0 + count) return SystemError::last();
    const std::size_t at = reader_of[signalled - WAIT_OBJECT_0];
    if (!readers[at]->finish_read() || !readers[at]->start_read()) {
      open[at] = false;
      if (readers[at]->error() != 0) break;
    }
  }
  const DWORD failure = out.error() != 0 ? out.error() : err.error();
  if (failure != 0) return SystemError(static_cast<std::int32_t>(failure));
  return std::nullopt;
}

Expected<ChildExit, SystemError> ChildProcess::wait() {
  if (WaitForSingleObject(state_->process.get(), INFINITE) != WAIT_OBJECT_0) {
    return SystemError::last();
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(state_->process.get(), &code)) return SystemError::last();
  const std::lock_guard guard(state_->lock);
  state_->ended = true;
  ChildExit exit;
  exit.code = static_cast<int>(code);
  return exit;
}

void ChildProcess::end() noexcept {
  const std::lock_guard guard(state_->lock);
  if (!state_->ended) TerminateProcess(state_->process.get(), 1);
}

Expected<std::string, SystemError> current_directory() {
  auto wide = current_wide_directory();
  if (!wide) return wide.error();
  const std::u16string units(wide.value().begin(), wide.value().end());
  auto text = utf16_to_utf8(units);
  if (!text) return SystemError(ERROR_NO_UNICODE_TRANSLATION);
  return std::move(*text);
}

bool program_found(std::string_view program) { return find_program(program).has_value(); }

void tie_children_to_this_process() {
  if (children_job.load() != nullptr) return;
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return;
  }
  // The handle is never closed: the system closes it when this program ends, however it ends,
  // and that ends every child in the job.
  children_job.store(job);
}

}  // namespace gainscout
