#include "folder/album_tags.hpp"

#include <algorithm>

#include "text/ascii_case.hpp"

namespace gainscout {

AlbumTags read_album_tags(std::string_view metadata) {
  AlbumTags tags;
  std::string album_artist, artist;
  std::size_t at = 0;
  // The header line names the format; the entries follow, one a line, where a backslash takes
  // the next character as it is (a line end too: the value goes on).
  if (metadata.starts_with(";FFMETADATA")) at = std::min(metadata.find('\n'), metadata.size());
  while (at < metadata.size()) {
    if (metadata[at] == '\n' || metadata[at] == '\r') {
      ++at;
      continue;
    }
    if (metadata[at] == '[') break;
    const bool comment = metadata[at] == ';' || metadata[at] == '#';
    std::string key, value;
    bool in_value = false;
    for (; at < metadata.size() && metadata[at] != '\n'; ++at) {
      char c = metadata[at];
      if (c == '\\' && at + 1 < metadata.size()) {
        c = metadata[++at];
      } else if (c == '=' && !in_value) {
        in_value = true;
        continue;
      }
      (in_value ? value : key) += c;
    }
    if (comment || !in_value) continue;
    const std::string_view name = trimmed(key);
    const std::string_view text = trimmed(value);
    if (same_ignoring_case(name, "album")) {
      tags.title = text;
    } else if (same_ignoring_case(name, "album_artist") ||
               same_ignoring_case(name, "album artist")) {
      album_artist = text;
    } else if (same_ignoring_case(name, "artist")) {
      artist = text;
    }
  }
  tags.artist = album_artist.empty() ? artist : album_artist;
  return tags;
}

}  // namespace gainscout
