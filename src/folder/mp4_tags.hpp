#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gainscout {

// ffmpeg reads an MP4 file's iTunes freeform tags ("----" items, such as
// "----:com.apple.iTunes:MusicBrainz Track Id") and does not write them: they are carried from
// the input's moov box into the output's, item by item, as the input holds them.

// The freeform items of a moov box (its udta/meta/ilst), each whole, but those that a change of
// gain makes wrong (the names of gain_tags, in any case). Pure.
std::vector<std::string> freeform_items(std::string_view moov);

// The moov box with `items` added at the end of its ilst, and the sizes of the boxes around
// them grown to match; none when it has no ilst, or a size this does not rewrite (64-bit).
// Pure.
std::optional<std::string> with_freeform_items(std::string_view moov,
                                               const std::vector<std::string>& items);

// Carries the freeform items of `from` into `to`, an MP4 file that ffmpeg has just written (its
// moov box last, after the media, so that no offset into the media moves). Why it could not,
// or none when it did or there was nothing to carry. Reads and writes the files.
std::optional<std::string> carry_freeform_tags(const std::filesystem::path& from,
                                               const std::filesystem::path& to);

}  // namespace gainscout
