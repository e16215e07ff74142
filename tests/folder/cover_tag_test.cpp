#include "folder/cover_tag.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gainscout {
namespace {

using namespace std::string_literals;

TEST(CoverTag, Base64AsTheStandardWritesIt) {
  // RFC 4648's examples, and bytes of every value.
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  EXPECT_EQ(base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64("\x00\xff\xfe"s), "AP/+");
}

// The block that FLAC and Ogg hold, field by field, as ffmpeg's reader of the tag reads it.
TEST(CoverTag, BuildsTheFlacPictureBlock) {
  AttachedPicture picture{"0:1", "mjpeg", 600, 400, "Sleeve", "Cover (back)"};
  EXPECT_EQ(flac_picture_block(picture, "JPEG"),
            "\x00\x00\x00\x04"s                  // type 4, the back cover
            "\x00\x00\x00\x0aimage/jpeg"s        // MIME type
            "\x00\x00\x00\x06Sleeve"s            // description
            "\x00\x00\x02\x58\x00\x00\x01\x90"s  // 600 by 400
            "\x00\x00\x00\x18\x00\x00\x00\x00"s  // 24 bits, no palette
            "\x00\x00\x00\x04JPEG"s);
  // No type named: a front cover; a PNG's own MIME type; a codec of none is not carried.
  picture = AttachedPicture{"0:2", "png", 1, 1, "", ""};
  EXPECT_EQ(flac_picture_block(picture, "P").substr(0, 17),
            "\x00\x00\x00\x03\x00\x00\x00\x09image/png"s);
  picture.codec = "h264";
  EXPECT_EQ(flac_picture_block(picture, "P"), "");
}

// The type is the number of the name that ffmpeg gives the picture, from the first of the
// list to its last; a name that is not in it makes a front cover.
TEST(CoverTag, NumbersThePictureTypeByItsName) {
  struct Case {
    std::string comment;
    char type;
  };
  const std::vector<Case> cases{
      {"Other", 0},
      {"32x32 pixels 'file icon'", 1},
      {"Cover (front)", 3},
      {"Publisher/Studio logotype", 20},
      {"", 3},
      {"Poster", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const AttachedPicture picture{"0:1", "png", 1, 1, "", c.comment};
    EXPECT_EQ(flac_picture_block(picture, "P").substr(0, 4), "\x00\x00\x00"s + c.type);
  }
}

TEST(CoverTag, EscapesThePaddingInTheMetadataFile) {
  EXPECT_EQ(picture_metadata_file("f"), ";FFMETADATA1\nMETADATA_BLOCK_PICTURE=Zg\\=\\=\n");
}

}  // namespace
}  // namespace gainscout
