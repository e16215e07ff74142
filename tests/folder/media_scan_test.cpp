#include "folder/media_scan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "folder/folder_progress.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;

TEST(MediaScan, GivesPathsAsFfmpegMustSeeThem) {
  const std::vector<std::pair<std::string, std::string>> rows{
      {"in", "in"},
      {"in/", "in"},
      {"in///", "in"},
      {"/", "/"},
      {"-in", "./-in"},
      {"-", "./-"},
      {"concat:a", "./concat:a"},
      // One letter and a colon is a drive on Windows, and taken for one everywhere.
      {"ab:c/d", "./ab:c/d"},
      {"a:b/c", "a:b/c"},
      {"z:b/c", "z:b/c"},
      // Any other character before the colon makes no drive: a digit, or one just outside
      // either run of letters.
      {"1:b/c", "./1:b/c"},
      {"@:b/c", "./@:b/c"},
      {"[:b/c", "./[:b/c"},
      {"`:b/c", "./`:b/c"},
      {"{:b/c", "./{:b/c"},
      {"dir/a:b", "dir/a:b"},
      {"C:\\", "C:\\"},
      {"C:\\music\\", "C:\\music"},
      {"C:music", "C:music"},
      {"./-in/", "./-in"},
  };
  for (const auto& [given, expected] : rows) EXPECT_EQ(as_given_path(given), expected) << given;
  // Compared as paths: Windows joins them with its own separator.
  EXPECT_EQ(partial_path(path_of("out/sub/a song.flac")), path_of("out/sub/.a song.partial.flac"));
  EXPECT_EQ(partial_path(path_of("noext")), path_of(".noext.partial"));
}

// The names of the files that a run writes beside an output, back to the output's name.
TEST(MediaScan, KnowsWhatARunLeavesBehind) {
  struct Row {
    std::string_view name;
    std::optional<std::string> target;
  };
  const Row rows[] = {
      {".a.partial.wav", "a.wav"},
      {".a song.partial-2.flac", "a song.flac"},
      {".noext.partial", "noext"},
      {".noext.partial-3", "noext"},
      {".x.partial.y.partial.mp3", "x.partial.y.mp3"},
      {".a.wav.lock", "a.wav"},
      {".film.ogg.cover", "film.ogg"},
      {".hidden.wav", std::nullopt},
      {"a.partial.wav", std::nullopt},
      {".a.partial-.wav", std::nullopt},
      // A user's own name that only looks like a try: never removed as one.
      {".a.partial-x2.wav", std::nullopt},
      {".a.partial.tar.gz", std::nullopt},
      {".lock", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(leftover_target(row.name), row.target) << row.name;
  // Each name that the program makes reads back to its output.
  EXPECT_EQ(leftover_target(text_of(partial_path(path_of("b.mka")).filename())), "b.mka");
  EXPECT_EQ(leftover_target(text_of(lock_path(path_of("out/b.mka")).filename())), "b.mka");
}

// The share goes by duration once known, by size until then, and each file's analysis and
// second pass are a half each.
TEST(FolderProgress, MovesByMediaDuration) {
  FolderProgress progress({1000, 1000, 2000}, false);
  EXPECT_DOUBLE_EQ(progress.share(), 0);
  progress.measuring(0, 5, 10.0);  // a quarter of the first file, which lasts 10 s
  // The others are guessed from the first file's seconds per byte: 10 s and 20 s.
  EXPECT_DOUBLE_EQ(progress.share(), 2.5 / 40);
  progress.writing(0, 10);
  progress.finished(0, false);
  EXPECT_DOUBLE_EQ(progress.share(), 10.0 / 40);
  progress.measuring(2, 0, 40.0);
  // 50 s in 3000 bytes: the second file, of 1000 bytes, is taken for 50 / 3 s, and the share
  // by that estimate, 10 of 66.7, is below what was shown: it holds.
  EXPECT_DOUBLE_EQ(progress.share(), 10.0 / 40);
  progress.writing(2, 20);  // three quarters of the third file
  EXPECT_DOUBLE_EQ(progress.share(), (10.0 + 30.0) / (10.0 + 50.0 / 3 + 40.0));
  progress.finished(1, true);
  EXPECT_EQ(progress.finished_count(), 2u);
  EXPECT_EQ(progress.failed_count(), 1u);

  // Four WAVs of 15 minutes and an MP3 as long, run four at a time, as the trial on Windows
  // ran them: the MP3's size would have it take a tenth of a WAV's time. By the seconds per
  // byte of its own kind the estimate is right once a file of the kind is known, and the share
  // never goes back, whatever the order in which the durations come.
  const std::uintmax_t wav = 158'760'000, mp3 = 14'400'000;
  for (bool mp3_known_first : {false, true}) {
    FolderProgress mixed({wav, wav, wav, wav, mp3}, false, {"wav", "wav", "wav", "wav", "mp3"});
    double last = 0;
    const auto step = [&] {
      const double now = mixed.share();
      EXPECT_GE(now, last) << (mp3_known_first ? "MP3 first" : "WAVs first");
      last = now;
    };
    if (mp3_known_first) mixed.measuring(4, 0, 900.0);
    for (std::size_t file = 0; file < 4; ++file) mixed.measuring(file, 450, 900.0);
    step();
    for (std::size_t file = 0; file < 4; ++file) {
      mixed.writing(file, 900);
      mixed.finished(file, false);
      step();
    }
    mixed.measuring(4, 900, 900.0);
    step();
    mixed.writing(4, 450);
    step();
    mixed.finished(4, false);
    step();
    EXPECT_DOUBLE_EQ(last, 1.0);
  }

  FolderProgress dry({10}, true);
  dry.measuring(0, 5, 10.0);
  EXPECT_DOUBLE_EQ(dry.share(), 0.5);

  // A folder of no files is done at once; one of empty files, whose durations are not known,
  // moves only as they are done.
  FolderProgress none({}, false);
  EXPECT_DOUBLE_EQ(none.share(), 1.0);
  FolderProgress empty({0, 0}, false);
  EXPECT_DOUBLE_EQ(empty.share(), 0);
  empty.finished(0, false);
  EXPECT_DOUBLE_EQ(empty.share(), 0.5);

  EXPECT_EQ(render_folder_progress(12, 52, 1, 0.43, 130.0, 80),
            "12/52 files, 1 failed  43% [########            ]  2 min 10 s left");
  EXPECT_EQ(render_folder_progress(0, 3, 0, 0, std::nullopt, 0),
            "0/3 files   0% [                    ]");
  EXPECT_EQ(render_folder_progress(3, 3, 0, 1, 0.0, 30), "3/3 files 100%  0 s left");
  EXPECT_EQ(render_folder_progress(3, 3, 0, 1, 7200.0, 12), "3/3 files 1");
}

// A disc's folder belongs to the album of the folder above it; any other folder is an album.
TEST(MediaScan, TakesADiscsFolderForItsAlbums) {
  const std::vector<std::pair<std::string, std::string>> rows{
      {"in/Album/01.flac", "in/Album"},
      {"in/Box/CD1/01.flac", "in/Box"},
      {"in/Box/cd 2/01.flac", "in/Box"},
      {"in/Box/Disc 1/01.flac", "in/Box"},
      {"in/Box/DISK-2/01.flac", "in/Box"},
      {"in/Box/disc_10/01.flac", "in/Box"},
      {"in/Box/CD/01.flac", "in/Box/CD"},
      {"in/Box/CDs/01.flac", "in/Box/CDs"},
      {"in/Box/Disc 1 bonus/01.flac", "in/Box/Disc 1 bonus"},
      {"in/Box/CD1x/01.flac", "in/Box/CD1x"},
  };
  for (const auto& [source, album] : rows) {
    MediaFile file;
    file.source = source;
    EXPECT_EQ(path_of(album_folder(file)), path_of(album)) << source;
  }
}

// A file that begins as one of the media formats read is media, damaged or not; a text under
// a media name is not.
TEST(MediaScan, TellsMediaByItsFirstBytes) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, bool>> rows{
      {"RIFF\x24\x00\x00\x00WAVEfmt "s, true},
      {"fLaC\x00\x00\x00\x22"s, true},
      {"ID3\x04\x00"s, true},
      {"\xff\xfb\x90\x00"s, true},  // an MP3 frame
      {"\xff\xf1\x50\x80"s, true},  // ADTS
      {"OggS\x00\x02"s, true},
      {"\x00\x00\x00\x20"
       "ftypM4A "s,
       true},
      // A QuickTime file older than ftyp begins with whichever box it wrote first.
      {"\x00\x00\x6c\x2bmoov"s, true},
      {"\x00\x0f\x42\x48mdat"s, true},
      {"\x00\x00\x00\x08"
       "free"s,
       true},
      {"\x00\x00\x00\x08wide"s, true},
      {"\x1a\x45\xdf\xa3\x9f"s, true},
      {"FORM\x00\x00\x10\x00"
       "AIFF"s,
       true},
      {"\x30\x26\xb2\x75\x8e\x66\xcf\x11"s, true},
      {"\x0b\x77\x3a\xb1"s, true},
      {"\x47\x40\x00\x10"s + std::string(184, 'x') + "\x47"s, true},
      {"\x47\x40\x00\x10"s + std::string(184, 'x') + "y"s, false},
      {"my notes on the album\n"s, false},
      {"<html>"s, false},
      {""s, false},
      {"\xff\x00"s, false},
  };
  for (const auto& [head, media] : rows) EXPECT_EQ(has_media_signature(head), media) << head;
}

}  // namespace
}  // namespace gainscout
