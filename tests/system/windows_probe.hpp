#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace gainscout::testing {

struct ProbeRun {
  bool started = false;
  std::string output;  // what the probe wrote to the captured stream
  DWORD status = 0;
};

// Starts the probe program `name` (an .exe beside this test program) with exactly this command
// line and one of its standard streams (STD_OUTPUT_HANDLE or STD_ERROR_HANDLE) on a pipe, and
// waits for it, collecting what it wrote there and its exit status.
inline ProbeRun run_probe(std::wstring_view name, std::wstring command_line, DWORD stream) {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  const std::wstring program =
      path.substr(0, path.find_last_of(L"\\/") + 1) + std::wstring(name) + L".exe";

  ProbeRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return run;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  (stream == STD_ERROR_HANDLE ? startup.hStdError : startup.hStdOutput) = write;
  PROCESS_INFORMATION created{};
  run.started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, nullptr, &startup, &created);
  CloseHandle(write);
  if (run.started) {
    char chunk[4096];
    DWORD length = 0;
    while (ReadFile(read, chunk, sizeof chunk, &length, nullptr) && length != 0) {
      run.output.append(chunk, length);
    }
    WaitForSingleObject(created.hProcess, INFINITE);
    GetExitCodeProcess(created.hProcess, &run.status);
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
  }
  CloseHandle(read);
  return run;
}

}  // namespace gainscout::testing
