#pragma once

#include <string>
#include <string_view>

namespace gainscout {

// What a file's tags say of its album: its title, and its album artist or, without one, its
// artist (as players group albums). Empty where the tags say nothing.
struct AlbumTags {
  std::string title{};
  std::string artist{};
  bool operator==(const AlbumTags&) const = default;
};

// The album's tags in an ffmpeg metadata file (";FFMETADATA1", as "-f ffmetadata" writes a
// file's tags): "album", and "album_artist" (or "album artist") or else "artist", the keys in
// any case, the values with ffmpeg's backslash escapes undone and the spaces around them
// dropped. Only the file's own part is read, up to its first section ("[CHAPTER]"). Pure.
AlbumTags read_album_tags(std::string_view metadata);

}  // namespace gainscout
