#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/program_search.hpp"
#include "measure/windows_pipe_read.hpp"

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

TEST(InterpretPipeRead, ZeroBytesAreNoEnd) {
  struct Row {
    std::uint32_t bytes;
    std::uint32_t error;
    PipeReadResult result;
  };
  for (const Row& row : std::vector<Row>{
           {0, 0, PipeReadResult::ReadOn},  // the writer wrote 0 bytes
           {1, 0, PipeReadResult::Data},
           {4096, 0, PipeReadResult::Data},
           {0, broken_pipe_error, PipeReadResult::End},
           {0, handle_end_of_file_error, PipeReadResult::End},
           {0, 995, PipeReadResult::Failed},  // ERROR_OPERATION_ABORTED
           {0, 6, PipeReadResult::Failed},    // ERROR_INVALID_HANDLE
       }) {
    EXPECT_EQ(interpret_pipe_read(row.bytes, row.error), row.result)
        << row.bytes << " bytes, error " << row.error;
  }
}

}  // namespace
}  // namespace gainscout
