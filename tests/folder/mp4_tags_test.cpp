#include "folder/mp4_tags.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gainscout {
namespace {

using namespace std::string_literals;

// A box of a type around its contents; a full box has four bytes of version and flags first.
std::string box(std::string_view type, const std::string& contents, bool full = false) {
  std::string inner = (full ? "\0\0\0\0"s : ""s) + contents;
  const std::size_t size = 8 + inner.size();
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
  return out + std::string(type) + inner;
}

// An iTunes freeform item: its mean, its name and one text value.
std::string freeform(const std::string& name, const std::string& value) {
  return box("----", box("mean", "com.apple.iTunes", true) + box("name", name, true) +
                         box("data", "\0\0\0\1\0\0\0\0"s + value));
}

std::string moov_with(const std::string& items) {
  return box(
      "moov",
      box("mvhd", std::string(100, '\0')) +
          box("udta",
              box("meta", box("hdlr", std::string(25, '\0'), true) + box("ilst", items), true)));
}

TEST(Mp4Tags, TakesTheFreeformItemsButTheGainOnes) {
  const std::string artist =
      box("\xa9"
          "ART",
          box("data", "\0\0\0\1\0\0\0\0Someone"s));
  const std::string isrc = freeform("ISRC", "USABC1234567");
  const std::string track = freeform("MusicBrainz Track Id", "0f3e6a2c");
  const std::string moov = moov_with(artist + isrc + freeform("replaygain_track_gain", "-3.20 dB") +
                                     track + freeform("iTunNORM", " 0000"));
  EXPECT_EQ(freeform_items(moov), (std::vector<std::string>{isrc, track}));
  EXPECT_TRUE(freeform_items(box("moov", box("mvhd", ""))).empty());
}

TEST(Mp4Tags, AddsItemsToTheIlstAndGrowsEveryBoxAroundIt) {
  const std::string artist =
      box("\xa9"
          "ART",
          box("data", "\0\0\0\1\0\0\0\0Someone"s));
  const std::string isrc = freeform("ISRC", "USABC1234567");
  EXPECT_EQ(with_freeform_items(moov_with(artist), {isrc}), moov_with(artist + isrc));
  // No ilst to hold them: nothing is made up.
  EXPECT_EQ(with_freeform_items(box("moov", box("udta", box("\xa9"
                                                            "nam",
                                                            "x"))),
                                {isrc}),
            std::nullopt);
}

}  // namespace
}  // namespace gainscout
