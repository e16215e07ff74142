#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace gainscout {

// What an MP3 file is made of beyond its audio, so that the output is made alike: the version
// of its ID3v2 tag, whether it ends with an ID3v1 tag, and whether its audio is VBR, by the
// Xing ("Xing", not "Info") or VBRI header of its first frame, with LAME's quality (V0 to V9)
// where the header gives it.
struct Mp3Layout {
  int id3v2_version = 0;  // 2, 3 or 4; 0 for none
  bool id3v1 = false;
  bool vbr = false;
  std::optional<int> vbr_quality;
};

// The size of the ID3v2 tag that `head` (the file's first ten bytes, or more) begins with,
// its header and footer included; 0 when it begins with none. Pure.
std::uint64_t id3v2_size(std::string_view head) noexcept;

// Reads the VBR header of the MPEG audio frame that `frame` begins at or after (within its
// first bytes), into `layout`. Pure.
void read_vbr_header(std::string_view frame, Mp3Layout& layout) noexcept;

// Reads those facts from the file. None when it cannot be read.
std::optional<Mp3Layout> read_mp3_layout(const std::filesystem::path& path);

}  // namespace gainscout
