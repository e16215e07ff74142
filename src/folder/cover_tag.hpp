#pragma once

#include <string>
#include <string_view>

#include "measure/ffmpeg_output.hpp"

namespace gainscout {

// Ogg files (Vorbis, Opus, FLAC in Ogg) hold their cover art as a METADATA_BLOCK_PICTURE tag,
// which ffmpeg reads as a picture stream and cannot write back: the output gets the tag made
// anew from the picture.

// The FLAC picture block of a picture, its bytes as the stream holds them: the picture type
// from ffmpeg's comment ("Cover (front)"; a front cover when it names none), the MIME type of
// the codec, the title as the description, the size and 24 bits a pixel. Empty for a codec of
// no known MIME type. Pure.
std::string flac_picture_block(const AttachedPicture& picture, std::string_view bytes);

// The standard base64 of bytes, with padding. Pure.
std::string base64(std::string_view bytes);

// An ffmpeg metadata file (";FFMETADATA1") of one tag, METADATA_BLOCK_PICTURE with the block in
// base64, escaped as the format wants. Pure.
std::string picture_metadata_file(std::string_view block);

}  // namespace gainscout
