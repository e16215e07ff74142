#include "folder/settings_record.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace gainscout {
namespace {

TEST(SettingsRecord, NamesWhatDecidesTheOutput) {
  FolderRequest request;
  request.targets = Targets{-16.0f, 6.0f, -1.0f};
  EXPECT_EQ(settings_record(request), "I=-16 LRA=6 TP=-1 linear");
  request.targets = Targets{-23.0f, 11.0f, -2.85f};
  request.dynamic = true;
  request.audio = {"0", "eng"};
  EXPECT_EQ(settings_record(request), "I=-23 LRA=11 TP=-2.85 dynamic audio=0,eng");
}

// Where each container's tags stand in ffmpeg's description of a file.
TEST(SettingsRecord, IsReadWhereverFfmpegShowsTheTag) {
  struct Case {
    const char* output;
    std::optional<std::string> record;
  };
  const Case cases[] = {
      // MP3 and Matroska: the file's tags, in either case.
      {"Input #0, mp3, from 'out/a.mp3':\n  Metadata:\n    GAINSCOUT_FOLDER: I=-16 LRA=6 TP=-1 "
       "linear\n    encoder         : Lavf59.27.100\n",
       "I=-16 LRA=6 TP=-1 linear"},
      {"  Metadata:\n    gainscout_folder: I=-23 LRA=6 TP=-1 linear\r\n",
       "I=-23 LRA=6 TP=-1 linear"},
      // Ogg: the stream's Vorbis comments.
      {"  Stream #0:0: Audio: opus, 48000 Hz, stereo, fltp\n    Metadata:\n      "
       "GAINSCOUT_FOLDER: I=-16 LRA=6 TP=-1 dynamic\n",
       "I=-16 LRA=6 TP=-1 dynamic"},
      // Not the tag: another key that begins with its name, a title that holds it, none.
      {"    GAINSCOUT_FOLDER_OLD: x\n    title           : GAINSCOUT_FOLDER: x\n", std::nullopt},
      {"GAINSCOUT_FOLDER: at the start of a line, which ffmpeg never indents so\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_settings_record(c.output), c.record) << c.output;
}

}  // namespace
}  // namespace gainscout
