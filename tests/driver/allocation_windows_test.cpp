/*
 * Runs allocation_probe.exe from the test program's own directory with its standard error joined
 * to a pipe, then checks the exact text it leaves there and the status it ends with.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace gainscout {
namespace {

TEST(AllocationWindows, ExhaustedMemoryWritesTheMessageAndFailsFast) {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  const std::wstring probe =
      path.substr(0, path.find_last_of(L"\\/") + 1) + L"allocation_probe.exe";

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
  // Both ends were created inheritable; the child needs only the write end.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = write;
  PROCESS_INFORMATION created{};
  std::wstring command_line = L"allocation_probe";
  ASSERT_TRUE(CreateProcessW(probe.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &created));
  // The child holds its own copy. With this one still open, ReadFile would never meet the end of
  // the pipe and the loop would hang.
  CloseHandle(write);
  std::string output;
  char chunk[256];
  DWORD length = 0;
  while (ReadFile(read, chunk, sizeof chunk, &length, nullptr) && length != 0) {
    output.append(chunk, length);
  }
  WaitForSingleObject(created.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(created.hProcess, &status);
  CloseHandle(created.hThread);
  CloseHandle(created.hProcess);
  CloseHandle(read);

  // The size is 2 to the power 62, and the exact match also rules out a line end.
  EXPECT_EQ(output, "memory allocation of 4611686018427387904 bytes failed");
  // STATUS_STACK_BUFFER_OVERRUN is how Windows reports every fail-fast termination.
  EXPECT_EQ(status, 0xC0000409u);
}

}  // namespace
}  // namespace gainscout
