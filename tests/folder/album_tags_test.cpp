/*
 * Checks read_album_tags on metadata text held in memory, so neither ffmpeg nor a media file is
 * needed. Each row pairs one text with the complete result expected.
 */
#include "folder/album_tags.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gainscout {
namespace {

// An album's tags as ffmpeg writes them in its metadata format, for every container's keys.
TEST(AlbumTags, ReadsTheAlbumAsFfmpegWritesItsTags) {
  struct Row {
    const char* what;
    std::string metadata;
    // The album comes first, then its artist; {} expects a default AlbumTags.
    AlbumTags tags;
  };
  // In the escapes row, the text after C is three backslashes and a line end: the first pair gives
  // one backslash, the third keeps the line end inside the value.
  const std::vector<Row> rows = {
      {"ID3v2",
       ";FFMETADATA1\nalbum=Blue Train\nalbum_artist=John Coltrane\nartist=Lee\n",
       {"Blue Train", "John Coltrane"}},
      {"Matroska's keys",
       ";FFMETADATA1\nALBUM_ARTIST=John Coltrane\nALBUM=Blue Train\n",
       {"Blue Train", "John Coltrane"}},
      {"a tagger's own key",
       ";FFMETADATA1\nAlbum Artist=Various\nalbum=Jazz\n",
       {"Jazz", "Various"}},
      {"no album artist: the artist",
       ";FFMETADATA1\nartist=Lee Morgan\nalbum=Blue Train\n",
       {"Blue Train", "Lee Morgan"}},
      {"escapes",
       ";FFMETADATA1\nalbum=A \\= B\\; C\\\\\\\nD\nartist=\\#1\n",
       {"A = B; C\\\nD", "#1"}},
      {"comments and spaces",
       ";FFMETADATA1\n; album=no\n# album=no\nalbum =  Kind of Blue \n",
       {"Kind of Blue", ""}},
      {"a chapter's title is not the file's", ";FFMETADATA1\n[CHAPTER]\nalbum=no\n", {}},
      {"nothing", "", {}},
      {"a key alone", ";FFMETADATA1\nalbum\n", {}},
  };
  for (const Row& row : rows) {
    // EXPECT_EQ lets later rows run after a mismatch.
    EXPECT_EQ(read_album_tags(row.metadata), row.tags) << row.what;
  }
}

}  // namespace
}  // namespace gainscout
