#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder/media_scan.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;

// A folder of every kind of entry: what is taken, skipped and ignored, in path order. Each run
// has a folder of its own, so that suites run at once on one machine do not meet.
TEST(MediaScan, TakesTheMediaFilesOfAFolder) {
  std::string pattern = (fs::temp_directory_path() / "gainscout-media-scan.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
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
  // A link to nothing and a FIFO are no files to read: ignored.
  fs::create_symlink(root / "nowhere.wav", root / "in/dangling.wav");
  ASSERT_EQ(::mkfifo((root / "in/fifo.wav").c_str(), 0600), 0);
  // What is at an output's place is judged after the scan: an output there changes nothing.
  file("in/out/a.mp3");

  const std::string in = (root / "in").string();
  auto scan = scan_media(in, (root / "in/out").string());
  ASSERT_TRUE(scan) << scan.error();
  std::vector<std::string> sources;
  std::vector<std::string> names;
  for (const MediaFile& found : scan.value().files) {
    sources.push_back(found.source.substr(in.size()));
    names.push_back(found.output_name);
  }
  EXPECT_EQ(sources, (std::vector<std::string>{"/a.mp3", "/b.WAV", "/link.wav", "/sub/c.flac"}));
  EXPECT_EQ(names, (std::vector<std::string>{"a.mp3", "b.WAV", "link.wav", "sub/c.flac"}));
  EXPECT_EQ(scan.value().files[0].target, (root / "in/out/a.mp3").string());
  EXPECT_EQ(scan.value().files[0].extension, "mp3");
  EXPECT_EQ(scan.value().skipped, 0u);
  EXPECT_EQ(scan.value().ignored, 4u);
  EXPECT_TRUE(scan.value().failures.empty());
  // The link to nothing and the FIFO are each said, in the order of their names.
  std::vector<std::string> said;
  for (const ScanFailure& entry : scan.value().unreadable_entries) {
    said.push_back(entry.source.substr(in.size()));
  }
  EXPECT_EQ(said, (std::vector<std::string>{"/dangling.wav", "/fifo.wav"}));

  auto single = scan_media((root / "in/a.mp3").string(), (root / "x/a.mp3").string());
  ASSERT_TRUE(single);
  ASSERT_EQ(single.value().files.size(), 1u);
  EXPECT_EQ(single.value().files[0].size, 1u);
  EXPECT_EQ(single.value().files[0].output_name, "a.mp3");
  EXPECT_FALSE(scan_media((root / "in/notes.txt").string(), "out"));
  EXPECT_FALSE(scan_media((root / "missing").string(), "out"));
  fs::remove_all(root);
}

// Where the output folder takes names in any case, two inputs whose names differ in case alone
// would be written to one file: the first keeps it and the other fails, saying why. The file
// system is asked by a name with its case turned; here a link by that name stands in for a
// case-folding one (macOS's, a FAT drive's). The output folder may not exist yet, or have no
// letter in its name: then the nearest folder that exists is asked, by a name in it.
TEST(MediaScan, FailsAnInputWhoseOutputAnotherTakesInAnyCase) {
  std::string pattern = (fs::temp_directory_path() / "gainscout-any-case.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "in");
  for (const char* name : {"in/Song.wav", "in/song.wav", "in/other.wav"}) {
    std::ofstream(root / name) << "x";
  }
  fs::create_directories(root / "out");
  fs::create_directory_symlink(root / "out", root / "OUT");
  fs::create_directories(root / "2024");
  std::ofstream(root / "2024/a.log") << "x";
  fs::create_symlink(root / "2024/a.log", root / "2024/A.LOG");
  fs::create_directories(root / "sensitive");

  struct Case {
    std::string output;
    bool folds;
  };
  const std::vector<Case> cases{
      {"out", true}, {"out/new/deeper", true}, {"2024", true}, {"sensitive", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const auto scan = scan_media((root / "in").string(), (root / c.output).string());
    ASSERT_TRUE(scan) << scan.error();
    std::vector<std::string> names;
    for (const MediaFile& file : scan.value().files) names.push_back(file.output_name);
    if (!c.folds) {
      EXPECT_EQ(names, (std::vector<std::string>{"Song.wav", "other.wav", "song.wav"}));
      EXPECT_TRUE(scan.value().failures.empty());
      continue;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Song.wav", "other.wav"}));
    ASSERT_EQ(scan.value().failures.size(), 1u);
    const fs::path output = root / c.output;
    EXPECT_EQ(scan.value().failures[0].source, (root / "in/song.wav").string());
    EXPECT_EQ(scan.value().failures[0].reason,
              "its output " + (output / "song.wav").string() + " is the same file as " +
                  (output / "Song.wav").string() +
                  " in the output folder, which takes names in any case: rename one of the two "
                  "inputs");
  }
  fs::remove_all(root);
}

// What an ended run left in the output folder goes at the start of the next: its partial files,
// tries, covers and locks, in every folder below. Everything else stays, whatever its name.
TEST(MediaScan, RemovesWhatAnEndedRunLeftBehind) {
  std::string pattern = (fs::temp_directory_path() / "gainscout-leftovers.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const std::vector<std::string> left{".a.partial.flac", ".a.partial-3.flac", ".a.flac.cover",
                                      ".a.flac.lock", "sub/.b song.partial-2.mp3"};
  const std::vector<std::string> kept{"a.flac", ".hidden.flac", "a.partial.flac",
                                      ".a.partial.tar.gz", "sub/b song.mp3"};
  for (const std::vector<std::string>* names : {&left, &kept}) {
    for (const std::string& name : *names) {
      fs::create_directories((root / name).parent_path());
      std::ofstream(root / name) << "x";
    }
  }
  EXPECT_TRUE(remove_leftovers(root).empty());
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(root / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(root / name)) << name;
  fs::remove_all(root);
}

}  // namespace
}  // namespace gainscout
