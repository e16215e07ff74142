#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace gainscout {
namespace {

// Starts "job_probe parent MODE FILE", waits for the process id that its child writes into FILE,
// kills the parent by TerminateProcess and tells whether the child ended within `limit`
// milliseconds. A child still running is ended here.
bool child_ends_with_its_parent(const wchar_t* mode, DWORD limit) {
  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(GetModuleFileNameW(nullptr, folder.data(), static_cast<DWORD>(folder.size())));
  folder.resize(folder.find_last_of(L"\\/") + 1);
  const std::wstring file = folder + L"job_probe_" + mode + L".pid";
  DeleteFileW(file.c_str());
  std::wstring command_line = L"job_probe parent " + std::wstring(mode) + L" \"" + file + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION parent{};
  const std::wstring program = folder + L"job_probe.exe";
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &parent)) {
    ADD_FAILURE() << "cannot start the probe: " << GetLastError();
    return false;
  }
  DWORD id = 0;
  for (int tries = 0; tries < 200 && id == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(std::filesystem::path(file)) >> id;
  }
  HANDLE child = id != 0 ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id) : nullptr;
  TerminateProcess(parent.hProcess, 1);
  WaitForSingleObject(parent.hProcess, INFINITE);
  CloseHandle(parent.hThread);
  CloseHandle(parent.hProcess);
  DeleteFileW(file.c_str());
  if (child == nullptr) {
    ADD_FAILURE() << "the probe's child did not start";
    return false;
  }
  const bool ended = WaitForSingleObject(child, limit) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(child, 1);
  CloseHandle(child);
  return ended;
}

// A child that writes nothing, so that no broken pipe ends it: it outlives a parent killed
// outright unless the parent tied it to itself, and then it ends with the parent.
TEST(ChildJobWindows, ATiedChildEndsWhenItsParentIsKilled) {
  EXPECT_FALSE(child_ends_with_its_parent(L"loose", 1500));
  EXPECT_TRUE(child_ends_with_its_parent(L"tied", 10000));
}

}  // namespace
}  // namespace gainscout
