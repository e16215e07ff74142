/*
 * Builds a small tree of real files and links in the temporary folder and checks which files
 * scan_media takes, which targets it gives them and what it counts as skipped or ignored. The tree
 * and its modification times must be complete before the scan runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder/media_scan.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;

// A folder of every kind of entry: what is taken, skipped and ignored, in path order.
TEST(MediaScan, TakesTheMediaFilesOfAFolder) {
  // The name is fixed, so whatever a run stopped by a failed assertion left behind is removed
  // first.
  const fs::path root = fs::temp_directory_path() / "gainscout-media-scan-test";
  fs::remove_all(root);
  const auto file = [&](const std::string& name) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name) << "x";
  };
  for (const char* name :
       {"in/b.WAV", "in/a.mp3", "in/sub/c.flac", "in/notes.txt", "in/.hidden.wav",
        "in/.cache/d.wav", "in/out/e.wav", "in/noext", "elsewhere/f.wav", "elsewhere/sub/g.wav"}) {
    file(name);
  }
  fs::create_symlink(root / "elsewhere/f.wav", root / "in/link.wav");
  fs::create_directory_symlink(root / "elsewhere/sub", root / "in/linked folder");
  // An output newer than its input is skipped.
  file("in/out/a.mp3");
  // Set explicitly, since files written moments apart may get equal times.
  fs::last_write_time(root / "in/out/a.mp3",
                      fs::last_write_time(root / "in/a.mp3") + std::chrono::seconds(5));

  const std::string in = (root / "in").string();
  auto scan = scan_media(in, (root / "in/out").string());
  ASSERT_TRUE(scan) << scan.error();
  std::vector<std::string> sources;
  for (const MediaFile& found : scan.value().files)
    sources.push_back(found.source.substr(in.size()));
  // The linked file is taken but the linked folder is not entered, and in/out/e.wav is absent
  // because the output folder lies inside the input.
  EXPECT_EQ(sources, (std::vector<std::string>{"/b.WAV", "/link.wav", "/sub/c.flac"}));
  EXPECT_EQ(scan.value().files[0].target, (root / "in/out/b.WAV").string());
  EXPECT_EQ(scan.value().files[0].extension, "WAV");
  EXPECT_EQ(scan.value().skipped, 1u);
  EXPECT_EQ(scan.value().ignored, 2u);

  // This target does not exist yet, so a.mp3 is not skipped here.
  auto single = scan_media((root / "in/a.mp3").string(), (root / "x/a.mp3").string());
  ASSERT_TRUE(single);
  ASSERT_EQ(single.value().files.size(), 1u);
  EXPECT_EQ(single.value().files[0].size, 1u);
  EXPECT_FALSE(scan_media((root / "in/notes.txt").string(), "out"));
  EXPECT_FALSE(scan_media((root / "missing").string(), "out"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace gainscout
