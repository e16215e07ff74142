#include "folder/mp4_tags.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/file_bytes.hpp"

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

// What ffmpeg did not write back is carried: a freeform item whose name the output lacks, and
// any other item whose type it lacks (the tempo, say); never a gain tag, nor what the output
// has (its own encoder, the title that ffmpeg wrote).
TEST(Mp4Tags, TakesTheItemsThatTheOutputLacksButTheGainOnes) {
  const auto item = [](std::string type, const std::string& value) {
    return box(type, box("data", "\0\0\0\1\0\0\0\0"s + value));
  };
  const std::string title = item("\xa9nam", "Song");
  const std::string tool = item("\xa9too", "Lavf58");
  const std::string tempo = box("tmpo", box("data", "\0\0\0\x15\0\0\0\0\0\x78"s));
  const std::string compilation = box("cpil", box("data", "\0\0\0\x15\0\0\0\0\1"s));
  const std::string isrc = freeform("ISRC", "USABC1234567");
  const std::string track = freeform("MusicBrainz Track Id", "0f3e6a2c");
  const std::string input = moov_with(
      title + tool + tempo + compilation + isrc + freeform("replaygain_track_gain", "-3.20 dB") +
      track + freeform("iTunNORM", " 0000") + freeform("REPLAYGAIN_ALBUM_PEAK", "1.0"));
  struct Case {
    std::string what;
    std::string output;  // the output's ilst
    std::vector<std::string> carried;
  };
  const std::vector<Case> cases{
      {"as ffmpeg writes it",
       title + item("\xa9too", "Lavf60") + compilation,
       {tempo, isrc, track}},
      {"with no tags", "", {title, tool, tempo, compilation, isrc, track}},
      {"with a freeform item of its own",
       title + tool + freeform("ISRC", "other"),
       {tempo, compilation, track}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(missing_items(input, moov_with(c.output)), c.carried);
  }
  EXPECT_TRUE(missing_items(box("moov", box("mvhd", "")), moov_with("")).empty());
  // A freeform item without a name, or whose name box is too short to hold its header, has no
  // name to be known by: it is carried as an item that the output lacks, and the items after it
  // are read as they are.
  const std::string nameless =
      box("----", box("mean", "com.apple.iTunes", true) + box("data", "\0\0\0\1\0\0\0\0x"s));
  const std::string cut = box("----", box("mean", "com.apple.iTunes", true) + box("name", "ab"));
  EXPECT_EQ(missing_items(moov_with(nameless + cut + isrc), moov_with(isrc)),
            (std::vector<std::string>{nameless, cut}));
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
  // Nor in an empty meta box that ends the file, which has no room for a version.
  const std::string empty_meta = box("moov", box("udta", box("meta", "")));
  EXPECT_TRUE(missing_items(empty_meta, moov_with("")).empty());
  EXPECT_EQ(with_freeform_items(empty_meta, {isrc}), std::nullopt);
}

// The tags are carried from a file into the output written from it, past media of more than
// 16 MiB before the moov box, whose size takes all four bytes of its header.
TEST(Mp4Tags, CarriesTheItemsPastLargeMedia) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "gainscout-mp4-tags-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string isrc = freeform("ISRC", "USABC1234567");
  const std::string media = box("mdat", std::string((std::size_t{1} << 24) + 100, '\x55'));
  const std::string head = box("ftyp", "M4A \0\0\0\0");
  std::ofstream(folder / "in.m4a", std::ios::binary) << head << media << moov_with(isrc);
  std::ofstream(folder / "out.m4a", std::ios::binary) << head << media << moov_with("");
  EXPECT_EQ(carry_missing_tags(folder / "in.m4a", folder / "out.m4a"), std::nullopt);
  EXPECT_EQ(testing::read_file_bytes((folder / "out.m4a").string()),
            head + media + moov_with(isrc));
  // A box whose size takes the 64 bits after its type.
  const std::string large = "\0\0\0\1mdat\0\0\0\0\0\0\0\x20"s + std::string(16, '\x55');
  std::ofstream(folder / "in.m4a", std::ios::binary) << head << large << moov_with(isrc);
  std::ofstream(folder / "out.m4a", std::ios::binary) << head << large << moov_with("");
  EXPECT_EQ(carry_missing_tags(folder / "in.m4a", folder / "out.m4a"), std::nullopt);
  EXPECT_EQ(testing::read_file_bytes((folder / "out.m4a").string()),
            head + large + moov_with(isrc));
  fs::remove_all(folder);
}

// What is not read is not carried: a moov box whose size takes 64 bits (which the items would
// not be written back into), and one of more than 1 GiB, which is not read into memory. The
// output is left as ffmpeg wrote it.
TEST(Mp4Tags, CarriesNothingFromAMoovThatIsNotRead) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "gainscout-mp4-tags-unread-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string isrc = freeform("ISRC", "USABC1234567");
  const std::string head = box("ftyp", "M4A \0\0\0\0");
  const std::string media = box("mdat", std::string(100, '\x55'));
  const std::string output = head + media + moov_with("");

  // The same boxes in a moov whose header gives its size in the 64 bits after its type.
  const std::string inner = moov_with(isrc).substr(8);
  std::string wide = "\0\0\0\1moov"s;
  for (int shift = 56; shift >= 0; shift -= 8) {
    wide += static_cast<char>(((inner.size() + 16) >> shift) & 0xFF);
  }
  std::ofstream(folder / "wide.m4a", std::ios::binary) << head << media << wide + inner;

  // A moov a byte over 1 GiB: its items first, then free space to its end, left sparse.
  const std::size_t huge = (std::size_t{1} << 30) + 1;
  const std::string items =
      box("mvhd", std::string(100, '\0')) +
      box("udta", box("meta", box("hdlr", std::string(25, '\0'), true) + box("ilst", isrc), true));
  const std::size_t free = huge - 8 - items.size();
  std::string moov_head;
  for (int shift = 24; shift >= 0; shift -= 8)
    moov_head += static_cast<char>((huge >> shift) & 0xFF);
  moov_head += "moov" + items;
  for (int shift = 24; shift >= 0; shift -= 8)
    moov_head += static_cast<char>((free >> shift) & 0xFF);
  moov_head += "free";
  std::ofstream(folder / "huge.m4a", std::ios::binary) << head << media << moov_head;
  fs::resize_file(folder / "huge.m4a", head.size() + media.size() + huge);

  for (const char* input : {"wide.m4a", "huge.m4a"}) {
    SCOPED_TRACE(input);
    std::ofstream(folder / "out.m4a", std::ios::binary) << output;
    EXPECT_EQ(carry_missing_tags(folder / input, folder / "out.m4a"), std::nullopt);
    EXPECT_EQ(testing::read_file_bytes((folder / "out.m4a").string()), output);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace gainscout
