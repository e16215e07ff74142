#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/program_search.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

TEST(ProgramCandidates, FollowTheSystemOrderWithoutTheCurrentFolder) {
  ProgramFolders folders;
  folders.executable_folder = u"C:\\Tools\\";
  folders.system_folder = u"C:\\Windows\\system32";
  folders.windows_folder = u"C:\\Windows";
  // Empty entries are skipped, quotes around an entry go, a separator at its end is kept, and
  // a relative entry is left out.
  folders.path_variable = u";C:\\ffmpeg\\bin;;\"C:\\Program Files\\ff\";.;D:/media/";
  EXPECT_EQ(
      program_candidates(u"ffmpeg", folders),
      (std::vector<std::u16string>{u"C:\\Tools\\ffmpeg.exe", u"C:\\Windows\\system32\\ffmpeg.exe",
                                   u"C:\\Windows\\ffmpeg.exe", u"C:\\ffmpeg\\bin\\ffmpeg.exe",
                                   u"C:\\Program Files\\ff\\ffmpeg.exe", u"D:/media/ffmpeg.exe"}));
  // A folder the system could not tell gives no candidate; no PATH gives none of its own.
  EXPECT_EQ(program_candidates(u"ffmpeg", ProgramFolders{u"", u"C:\\W\\s", u"", u""}),
            std::vector<std::u16string>{u"C:\\W\\s\\ffmpeg.exe"});
}

// One PATH entry at a time. The system resolves a relative entry against the current folder
// (or the current folder of a drive), where a planted ffmpeg.exe waits: such an entry gives no
// candidate. An empty candidate in a row means the entry is skipped.
TEST(ProgramCandidates, TakeOnlyAbsolutePathEntries) {
  struct Row {
    std::u16string entry;
    std::u16string candidate;
  };
  const Row rows[] = {
      // Absolute.
      {u"C:\\x", u"C:\\x\\ffmpeg.exe"},
      {u"d:/media/", u"d:/media/ffmpeg.exe"},  // either case, either separator
      {u"C:\\", u"C:\\ffmpeg.exe"},            // a drive's root
      {u"\\\\server\\share\\bin", u"\\\\server\\share\\bin\\ffmpeg.exe"},
      {u"//server/share", u"//server/share\\ffmpeg.exe"},  // the same share to the system
      {u"\\\\?\\C:\\ffmpeg", u"\\\\?\\C:\\ffmpeg\\ffmpeg.exe"},
      {u"\"\\\\server\\share\"", u"\\\\server\\share\\ffmpeg.exe"},  // unquoted, then checked
      // Relative to the current folder.
      {u".", u""},
      {u".\\", u""},
      {u"..", u""},
      {u"bin", u""},
      {u"sub\\..", u""},
      {u"\".\"", u""},
      // Rooted, but on the current folder's drive.
      {u"\\foo", u""},
      {u"/foo", u""},
      // Relative to the current folder of drive C.
      {u"C:foo", u""},
      {u"C:", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(utf16_to_utf8(row.entry).value_or("?"));
    std::vector<std::u16string> expected;
    if (!row.candidate.empty()) expected.push_back(row.candidate);
    EXPECT_EQ(program_candidates(u"ffmpeg", ProgramFolders{u"", u"", u"", row.entry}), expected);
  }
}

}  // namespace
}  // namespace gainscout
