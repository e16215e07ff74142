#include <gtest/gtest.h>

#include <string>

#include "folder/folder_command_line.hpp"
#include "text/text_layout.hpp"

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

// Within a console window of 80 columns, each line whole: no line of the help is broken where
// the window ends.
TEST(FolderHelpWindows, FitsAConsoleWindow) {
  const std::string help = render_folder_help();
  for (std::size_t at = 0; at < help.size();) {
    const std::size_t end = help.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string_view line = std::string_view(help).substr(at, end - at);
    EXPECT_LT(display_width(line), 80u) << line;
    at = end + 1;
  }
}

}  // namespace
}  // namespace gainscout
