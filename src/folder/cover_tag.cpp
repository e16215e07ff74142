/*
 * Turns a picture that ffmpeg read as a stream into the text of a metadata file that holds it as a
 * tag. flac_picture_block lays the picture out in binary, and picture_metadata_file passes that
 * block through base64 and escapes it. The block must go in raw, since the encoding is done there,
 * and an empty block, the sign of a codec with no MIME type, is not tested for on the way.
 */
#include "folder/cover_tag.hpp"

#include <array>
#include <cstdint>

namespace gainscout {
namespace {

// The picture types of ID3v2 and FLAC, by number, as ffmpeg names them.
constexpr std::array<std::string_view, 21> picture_types{
    "Other",
    "32x32 pixels 'file icon'",
    "Other file icon",
    "Cover (front)",
    "Cover (back)",
    "Leaflet page",
    "Media (e.g. label side of CD)",
    "Lead artist/lead performer/soloist",
    "Artist/performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/text writer",
    "Recording Location",
    "During recording",
    "During performance",
    "Movie/video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band/artist logotype",
    "Publisher/Studio logotype",
};

struct Mime {
  std::string_view codec;
  std::string_view type;
};
// A codec missing here gets an empty block from flac_picture_block, so another format needs its
// row first.
constexpr std::array<Mime, 6> mimes{{{"mjpeg", "image/jpeg"},
                                     {"png", "image/png"},
                                     {"gif", "image/gif"},
                                     {"bmp", "image/bmp"},
                                     {"webp", "image/webp"},
                                     {"tiff", "image/tiff"}}};

// Writes the most significant byte first, as the FLAC block holds its numbers: 3 becomes the bytes
// 00 00 00 03.
void put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

}  // namespace

std::string flac_picture_block(const AttachedPicture& picture, std::string_view bytes) {
  std::string_view mime;
  for (const Mime& known : mimes) {
    if (known.codec == picture.codec) mime = known.type;
  }
  if (mime.empty()) return {};
  // 3 is the index of "Cover (front)" above, and it stays when the comment matches no name.
  std::uint32_t type = 3;
  for (std::size_t at = 0; at < picture_types.size(); ++at) {
    if (picture_types[at] == picture.comment) type = static_cast<std::uint32_t>(at);
  }
  std::string block;
  // The 32 is for the eight numbers of four bytes each that are written below.
  block.reserve(32 + mime.size() + picture.title.size() + bytes.size());
  put32(block, type);
  put32(block, static_cast<std::uint32_t>(mime.size()));
  block += mime;
  put32(block, static_cast<std::uint32_t>(picture.title.size()));
  block += picture.title;
  put32(block, picture.width);
  put32(block, picture.height);
  put32(block, 24);
  put32(block, 0);  // colours: none for a picture that is not indexed
  put32(block, static_cast<std::uint32_t>(bytes.size()));
  block += bytes;
  return block;
}

std::string base64(std::string_view bytes) {
  constexpr std::string_view digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Four characters for each group of three bytes, a started one included: 4 bytes give (4 + 2) /
  // 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t left = bytes.size() - at;
    // The cast to unsigned char keeps a byte above 0x7F from being sign-extended over the other
    // bits of the group.
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
    if (left > 1)
      group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[at + 2]);
    text += digits[(group >> 18) & 63];
    text += digits[(group >> 12) & 63];
    // Bytes past the end count as zero bits, and a digit made of them alone is padding: the one
    // byte "M" gives "TQ==".
    text += left > 1 ? digits[(group >> 6) & 63] : '=';
    text += left > 2 ? digits[group & 63] : '=';
  }
  return text;
}

std::string picture_metadata_file(std::string_view block) {
  std::string file = ";FFMETADATA1\nMETADATA_BLOCK_PICTURE=";
  // Of base64's characters only the padding is one that the format escapes.
  for (const char c : base64(block)) {
    if (c == '=') file += '\\';
    file += c;
  }
  return file + "\n";
}

}  // namespace gainscout
