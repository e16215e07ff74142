#include "folder/job_plan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gainscout {
namespace {

Job measure(std::size_t file) { return Job{JobKind::Measure, file}; }
Job openings(std::size_t file) { return Job{JobKind::Openings, file}; }
Job write(std::size_t file) { return Job{JobKind::Write, file}; }

TEST(JobPlan, WritesAFileOnceItIsMeasuredBeforeMeasuringTheNext) {
  JobPlan plan({10, 30, 20}, {});
  EXPECT_EQ(plan.next(), measure(0));
  EXPECT_EQ(plan.next(), measure(1));
  EXPECT_EQ(plan.measured(0, true), std::nullopt);
  EXPECT_EQ(plan.next(), write(0));
  // A failed measurement is the file's end: nothing to write.
  EXPECT_EQ(plan.measured(1, false), std::nullopt);
  EXPECT_EQ(plan.next(), measure(2));
  EXPECT_EQ(plan.next(), std::nullopt);
  for (std::size_t file : {0u, 1u}) plan.finished(file);
  EXPECT_FALSE(plan.done());
  plan.measured(2, true);
  EXPECT_EQ(plan.next(), write(2));
  plan.finished(2);
  EXPECT_TRUE(plan.done());
}

TEST(JobPlan, WritesAnAlbumOnceEveryFileIsMeasuredLargestFirst) {
  // Two albums: a/ with files 0, 1, 2 and b/ with file 3 alone.
  JobPlan plan({10, 30, 20, 5}, {"a", "a", "a", "b"});
  EXPECT_EQ(plan.album_of(2), 0u);
  EXPECT_EQ(plan.album_files(0), (std::vector<std::size_t>{0, 1, 2}));
  // The largest first, so that the last to be measured is a short one.
  EXPECT_EQ(plan.next(), measure(1));
  EXPECT_EQ(plan.measured(1, true), std::nullopt);
  // While its album waits, the file tries its openings, before any other job.
  EXPECT_EQ(plan.next(), openings(1));
  EXPECT_EQ(plan.next(), measure(2));
  EXPECT_EQ(plan.measured(2, false), std::nullopt);  // failed: no openings, no write
  EXPECT_EQ(plan.next(), measure(0));
  // The last measurement completes the album; file 1 still tries its openings.
  EXPECT_EQ(plan.measured(0, true), 0u);
  EXPECT_EQ(plan.next(), write(0));
  EXPECT_EQ(plan.next(), measure(3));
  plan.openings_tried(1);
  EXPECT_EQ(plan.next(), write(1));
  // An album of one file completes with its measurement.
  EXPECT_EQ(plan.measured(3, true), 1u);
  EXPECT_EQ(plan.next(), write(3));
  EXPECT_EQ(plan.next(), std::nullopt);
}

// A file of no album (its tags name none) is measured where it comes and written at once.
TEST(JobPlan, WritesAFileOfNoAlbumAlone) {
  JobPlan plan({10, 5, 30, 20}, {"a", "", "a", ""});
  EXPECT_EQ(plan.album_of(1), std::nullopt);
  EXPECT_EQ(plan.album_files(0), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(plan.album_count(), 1u);
  EXPECT_EQ(plan.next(), measure(2));
  EXPECT_EQ(plan.measured(2, true), std::nullopt);
  EXPECT_EQ(plan.next(), openings(2));
  EXPECT_EQ(plan.next(), measure(0));
  EXPECT_EQ(plan.measured(0, true), 0u);
  EXPECT_EQ(plan.next(), write(0));
  EXPECT_EQ(plan.next(), measure(1));
  EXPECT_EQ(plan.measured(1, true), std::nullopt);
  EXPECT_EQ(plan.next(), write(1));
  EXPECT_EQ(plan.next(), measure(3));
}

TEST(JobPlan, WritesAWholeAlbumLargestFirstWhenNoneWaits) {
  JobPlan plan({10, 30, 20}, {"a", "a", "a"});
  for (std::size_t file : {1u, 2u, 0u}) {
    EXPECT_EQ(plan.next(), measure(file));
    plan.measured(file, true);
    if (file != 0) {
      EXPECT_EQ(plan.next(), openings(file));
      plan.openings_tried(file);
    }
  }
  EXPECT_EQ(plan.next(), write(1));
  EXPECT_EQ(plan.next(), write(2));
  EXPECT_EQ(plan.next(), write(0));
}

}  // namespace
}  // namespace gainscout
