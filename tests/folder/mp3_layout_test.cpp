#include "folder/mp3_layout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace gainscout {
namespace {

using namespace std::string_literals;

TEST(Mp3Layout, SizesTheId3v2TagBeforeTheAudio) {
  EXPECT_EQ(id3v2_size("ID3\x04\x00\x00\x00\x00\x02\x01"s), 10u + 257u);
  EXPECT_EQ(id3v2_size("ID3\x04\x00\x10\x00\x00\x00\x05"s), 10u + 5u + 10u);  // a footer
  EXPECT_EQ(id3v2_size("ID3\x03\x00\x00\x00\x00\x00\x80"s), 0u);              // not synchsafe
  EXPECT_EQ(id3v2_size("ID3\x03"s), 0u);
  EXPECT_EQ(id3v2_size("\xff\xfb\x90\x00\x00\x00\x00\x00\x00\x00"s), 0u);
}

// A first frame: its four header bytes, the side information, then a header of its own.
std::string frame(const std::string& header, std::size_t side, const std::string& rest) {
  return header + std::string(side, '\0') + rest;
}

TEST(Mp3Layout, TellsVbrByTheHeaderOfTheFirstFrame) {
  // Frames, bytes, table of contents and quality: 78 is LAME's V2 at -q 2.
  const std::string xing_fields =
      "\x00\x00\x00\x0f"s + std::string(108, '\0') + "\x00\x00\x00\x4e"s;
  struct Case {
    const char* what;
    std::string bytes;
    bool vbr;
    std::optional<int> quality;
  };
  const Case cases[] = {
      {"MPEG-1 stereo, LAME's Xing", frame("\xff\xfb\x90\x00"s, 32, "Xing" + xing_fields), true, 2},
      {"MPEG-1 mono", frame("\xff\xfb\x90\xc0"s, 17, "Xing" + xing_fields), true, 2},
      {"MPEG-2 stereo", frame("\xff\xf3\x90\x00"s, 17, "Xing" + xing_fields), true, 2},
      {"after padding", std::string(7, '\0') + frame("\xff\xfb\x90\x00"s, 32, "Xing" + xing_fields),
       true, 2},
      {"LAME's V9 at -q 9, quality 1",
       frame("\xff\xfb\x90\x00"s, 32,
             "Xing\x00\x00\x00\x0f"s + std::string(108, '\0') + "\x00\x00\x00\x01"s),
       true, 9},
      // A quality field is read only where the flags say it is there, and whole.
      {"Xing without the quality flag",
       frame("\xff\xfb\x90\x00"s, 32,
             "Xing\x00\x00\x00\x07"s + std::string(108, '\0') + "\x00\x00\x00\x4e"s),
       true, std::nullopt},
      {"Xing cut short in its quality field",
       frame("\xff\xfb\x90\x00"s, 32, "Xing\x00\x00\x00\x0f"s + std::string(108, '\0') + "\x00"s),
       true, std::nullopt},
      // The tag and its flags are all that the frame holds: still a VBR header.
      {"Xing and its flags alone", frame("\xff\xfb\x90\x00"s, 32, "Xing\x00\x00\x00\x00"s), true,
       std::nullopt},
      {"ffmpeg's Xing, quality 0",
       frame("\xff\xfb\x90\x00"s, 32, "Xing\x00\x00\x00\x0f"s + std::string(112, '\0')), true,
       std::nullopt},
      {"CBR: Info", frame("\xff\xfb\x90\x00"s, 32, "Info" + xing_fields), false, std::nullopt},
      {"Fraunhofer's VBRI", frame("\xff\xfb\x90\x00"s, 32, "VBRI"), true, std::nullopt},
      {"no header", frame("\xff\xfb\x90\x00"s, 32, std::string(200, '\x55')), false, std::nullopt},
      {"Xing at the mono place of a stereo frame",
       frame("\xff\xfb\x90\x00"s, 17, "Xing" + xing_fields), false, std::nullopt},
      {"no frame", std::string(64, '\0'), false, std::nullopt},
      // The MPEG version that is reserved: no frame, whatever follows the sync.
      {"a reserved version", frame("\xff\xeb\x90\x00"s, 17, "Xing" + xing_fields), false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    Mp3Layout layout;
    read_vbr_header(c.bytes, layout);
    EXPECT_EQ(layout.vbr, c.vbr) << c.what;
    EXPECT_EQ(layout.vbr_quality, c.quality) << c.what;
  }
}

}  // namespace
}  // namespace gainscout
