#include "folder/run_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gainscout {
namespace {

MediaFile file_of(std::string name, std::string album, OutputBefore before) {
  MediaFile file;
  file.source = std::move(name);
  file.album = std::move(album);
  file.before = before;
  return file;
}

std::vector<std::string> sources(const std::vector<MediaFile>& files) {
  std::vector<std::string> names;
  for (const MediaFile& file : files) names.push_back(file.source);
  return names;
}

// An album is written whole or not at all: where one of its files is to be written (new, made
// with other settings, or its input changed), its files done before are written again; an album
// whose files are all done, or whose only other file is not ours to replace, stays as it is, and
// so does a file of no album.
TEST(RunChecks, RedoesAnAlbumWholeWhereAnyOfItsFilesIsWritten) {
  for (const OutputBefore before :
       {OutputBefore::Nothing, OutputBefore::OtherSettings, OutputBefore::InputChanged}) {
    SCOPED_TRACE(static_cast<int>(before));
    MediaScan scan;
    scan.files = {file_of("a/2.flac", "a", before), file_of("b/2.flac", "b", OutputBefore::NotOurs),
                  file_of("c/1.flac", "", OutputBefore::Nothing)};
    scan.skipped_files = {file_of("a/1.flac", "a", OutputBefore::UpToDate),
                          file_of("b/1.flac", "b", OutputBefore::UpToDate),
                          file_of("c/2.flac", "", OutputBefore::UpToDate)};
    scan.skipped = 3;
    redo_whole_albums(scan);
    EXPECT_EQ(sources(scan.files),
              (std::vector<std::string>{"a/1.flac", "a/2.flac", "b/2.flac", "c/1.flac"}));
    EXPECT_TRUE(scan.files[0].redo);
    EXPECT_FALSE(scan.files[2].redo);
    EXPECT_FALSE(scan.files[3].redo);
    EXPECT_EQ(sources(scan.skipped_files), (std::vector<std::string>{"b/1.flac", "c/2.flac"}));
    EXPECT_EQ(scan.skipped, 2u);
  }
}

}  // namespace
}  // namespace gainscout
