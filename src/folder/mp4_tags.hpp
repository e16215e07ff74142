#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gainscout {

// ffmpeg reads an MP4 file's iTunes tags and writes back only those it knows: not the
// freeform ones ("----" items, such as "----:com.apple.iTunes:MusicBrainz Track Id"), nor some
// of the others (the tempo, "tmpo"). What the output lacks is carried from the input's moov box
// into the output's, item by item, as the input holds it.

// The items of `source`'s udta/meta/ilst that `output`'s lacks, each whole: a freeform item
// whose name the output has not, and any other whose type it has not; but not those that a
// change of gain makes wrong (the names of gain_tags, in any case). Pure.
std::vector<std::string> missing_items(std::string_view source, std::string_view output);

// The moov box with `items` added at the end of its ilst, and the sizes of the boxes around
// them grown to match; none when it has no ilst, or a size this does not rewrite (64-bit).
// Pure.
std::optional<std::string> with_freeform_items(std::string_view moov,
                                               const std::vector<std::string>& items);

// Carries the items of `from` that `to` lacks into `to`, an MP4 file that ffmpeg has just
// written (its moov box last, after the media, so that no offset into the media moves). Why it
// could not, or none when it did or there was nothing to carry. Reads and writes the files.
std::optional<std::string> carry_missing_tags(const std::filesystem::path& from,
                                              const std::filesystem::path& to);

}  // namespace gainscout
