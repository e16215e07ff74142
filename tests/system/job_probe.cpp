// The two ends of the test of tie_children_to_this_process, started by
// child_job_windows_test.cpp:
//   job_probe parent tied|loose FILE   starts "job_probe sleeper FILE" by ChildProcess::start,
//                                      after tie_children_to_this_process when "tied", and
//                                      waits for it
//   job_probe sleeper FILE             writes its process id into FILE and sleeps a minute,
//                                      writing nothing to its pipes, so that nothing but the
//                                      tie ends it when its parent is killed
#include <windows.h>

#include <fstream>
#include <string>
#include <string_view>

#include "system/child_process.hpp"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const std::string_view mode = argv[1];
  if (mode == "sleeper") {
    std::ofstream(argv[2]) << GetCurrentProcessId() << '\n';
    Sleep(60000);
    return 0;
  }
  if (mode != "parent" || argc != 4) return 2;
  if (std::string_view(argv[2]) == "tied") gainscout::tie_children_to_this_process();
  auto child = gainscout::ChildProcess::start("job_probe", {"sleeper", argv[3]});
  if (!child) return 3;
  (void)child.value().drain({}, {});
  (void)child.value().wait();
  return 0;
}
