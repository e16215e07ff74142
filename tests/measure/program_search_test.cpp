#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/program_search.hpp"

namespace gainscout {
namespace {

TEST(ProgramCandidates, FollowTheSystemOrderWithoutTheCurrentFolder) {
  ProgramFolders folders;
  folders.executable_folder = u"C:\\Tools\\";
  folders.system_folder = u"C:\\Windows\\system32";
  folders.windows_folder = u"C:\\Windows";
  // Empty entries are skipped, quotes around an entry go, a separator at its end is kept.
  folders.path_variable = u";C:\\ffmpeg\\bin;;\"C:\\Program Files\\ff\";D:/media/;.";
  EXPECT_EQ(program_candidates(u"ffmpeg", folders),
            (std::vector<std::u16string>{
                u"C:\\Tools\\ffmpeg.exe", u"C:\\Windows\\system32\\ffmpeg.exe",
                u"C:\\Windows\\ffmpeg.exe", u"C:\\ffmpeg\\bin\\ffmpeg.exe",
                u"C:\\Program Files\\ff\\ffmpeg.exe", u"D:/media/ffmpeg.exe", u".\\ffmpeg.exe"}));
  // A folder the system could not tell gives no candidate; no PATH gives none of its own.
  EXPECT_EQ(program_candidates(u"ffmpeg", ProgramFolders{u"", u"C:\\W\\s", u"", u""}),
            std::vector<std::u16string>{u"C:\\W\\s\\ffmpeg.exe"});
}

}  // namespace
}  // namespace gainscout
