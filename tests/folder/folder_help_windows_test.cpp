#include <gtest/gtest.h>

#include <string>

#include "folder/folder_command_line.hpp"

namespace gainscout {
namespace {

// The help on Windows speaks of Windows: its paths, no FIFOs, links or hang-ups, the exit
// statuses of Ctrl-C and of a closed console, and the manual as the text beside the program.
TEST(FolderHelpWindows, SpeaksOfWindows) {
  const std::string help = render_folder_help();
  for (const char* posix : {"OUTPUT/sub/b.mp3", "FIFO", "hang-up", "Symbolic links", "129",
                            "manual page", "(hidden files and folders"}) {
    EXPECT_EQ(help.find(posix), std::string::npos) << posix;
  }
  for (const char* windows : {"OUTPUT\\sub\\b.mp3", "Ctrl-Break", "gainscout-folder.txt",
                              "never in the current folder", "another drive letter"}) {
    EXPECT_NE(help.find(windows), std::string::npos) << windows;
  }
}

}  // namespace
}  // namespace gainscout
