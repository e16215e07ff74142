#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "folder/folder_fixture.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;
using FileStepsLinks = testing::FolderFixture;

// An output whose way leads into the input folder through links is not written, and the line
// names the first link on the way.
TEST_F(FileStepsLinks, WritesNothingThroughALinkIntoTheInput) {
  fs::create_directories(root_ / "out" / "real");
  fs::create_directory_symlink(root_ / "out" / "real", root_ / "out" / "l1");
  fs::create_directory_symlink(root_ / "in", root_ / "out" / "real" / "l2");
  MediaFile file = input("a.flac", {{-20, -8, 4, "flac", 0}});
  file.target = (root_ / "out" / "l1" / "l2" / "a.flac").string();
  const FileResult result = run(file);
  const std::string root = root_.string();
  EXPECT_EQ(result.result, Result::Failed);
  EXPECT_EQ(result.reason, "its output " + root + "/out/l1/l2/a.flac would be written at " + root +
                               "/in/a.flac, inside the input folder (the link " + root +
                               "/out/l1 leads there), so nothing is written for it");
  EXPECT_TRUE(fake_->passes.empty());
}

}  // namespace
}  // namespace gainscout
