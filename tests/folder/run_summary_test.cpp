/*
 * Checks how the outcomes of a run become counts, a closing line and an exit status.
 * folder_settings makes settings from a request, count_outcomes joins the files' outcomes with
 * what the scan found, and summary_line and exit_status each read the settings and the counts. The
 * first two tests follow that whole path, while the last gives counts straight to exit_status to
 * show which status wins.
 */
#include "folder/run_summary.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gainscout {
namespace {

TEST(RunSummary, CountsEveryFileAndSaysItInTheRunsWords) {
  struct Case {
    std::string what;
    // Changes a default request, so that a row states only what sets its run apart.
    std::function<void(FolderRequest&)> ask;
    std::vector<FileOutcome> outcomes;
    std::string summary;
    int status;
  };
  // Each row also gets what the scan below adds: one failure, one file up to date and two ignored.
  // In the second row the scan's failure and the failed file make 2 failed, and the interrupted
  // file appears in no count.
  const std::vector<Case> cases{
      {"all done",
       [](FolderRequest&) {},
       {{Result::Done}, {Result::Done, true}},
       "gainscout-folder: 2 done, 0 off-target, 1 up to date, 0 skipped, 1 failed; 1 warned, 2 "
       "ignored\n",
       1},
      {"off target, and a failed file's warning not counted",
       [](FolderRequest&) {},
       {{Result::OffTarget}, {Result::Failed, true}, {Result::Interrupted}},
       "gainscout-folder: 0 done, 1 off-target, 1 up to date, 0 skipped, 2 failed; 0 warned, 2 "
       "ignored\n",
       1},
      {"copies, judged by a preset",
       [](FolderRequest& r) {
         // With both of these set, the line gains the copied files and, at its end, the files that
         // miss the preset. Of the two Skipped outcomes, told apart by their last flag, one joins
         // the scan's file as up to date, making 2, and the other counts as skipped.
         r.skip_within = 0.5;
         r.preset = &folder_presets()[0];
       },
       {{Result::Copied, false, true},
        {Result::Done, false, false},
        {Result::Skipped},
        {Result::Skipped, false, std::nullopt, true}},
       "gainscout-folder: 1 done, 1 copied, 0 off-target, 2 up to date, 1 skipped, 1 failed; 0 "
       "warned, 2 ignored; 1 not compliant with ebu-r128\n",
       1},
      {"a dry run",
       [](FolderRequest& r) {
         // A dry run leaves out the off-target count and the verdict on the preset, though a
         // preset is set.
         r.dry_run = true;
         r.skip_within = 1;
         r.preset = &folder_presets()[0];
       },
       {{Result::Done}, {Result::Copied}},
       "gainscout-folder: dry run: 1 to do, 1 to copy, 1 up to date, 0 skipped, 1 failed; 0 "
       "warned, 2 ignored\n",
       1},
      {"a check",
       [](FolderRequest& r) { r.check_only = true; },
       {{Result::Done, false, true}, {Result::Done, false, false}, {Result::Ignored}},
       "gainscout-folder: check by the targets: 1 compliant, 1 not compliant, 1 failed; 0 "
       "warned, 3 ignored\n",
       1},
  };
  MediaScan scan;
  // This failure alone is enough for status 1, which is why every row expects it.
  scan.failures.push_back(ScanFailure{"in/x.wav", "cannot be read"});
  scan.skipped = 1;
  scan.ignored = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderRequest request;
    c.ask(request);
    const FolderSettings settings = folder_settings(request, 1);
    const RunCounts counts = count_outcomes(c.outcomes, scan);
    EXPECT_EQ(summary_line(settings, counts), c.summary);
    EXPECT_EQ(exit_status(settings, counts, false), c.status);
  }
}

// A check of albums counts the albums too, and its status follows them and the files that are
// no album's of several: a track not compliant in a compliant album fails nothing.
TEST(RunSummary, ChecksAlbumsByTheirVerdicts) {
  struct Case {
    std::string what;
    std::vector<FileOutcome> outcomes;
    std::vector<bool> albums;
    std::string summary;
    int status;
  };
  // The last flag marks a track of an album of several files. Without it, this outcome would be
  // the same as alone_missed, which by itself gives status 3.
  const FileOutcome in_album_missed{Result::Done, false, false, false, true};
  const FileOutcome alone_met{Result::Done, false, true};
  const FileOutcome alone_missed{Result::Done, false, false};
  // The first row has two tracks that miss the targets and still ends with 0, as their album meets
  // them. In the second the album's own false verdict gives 3, and in the third, with no album at
  // all, the lone file does.
  const std::vector<Case> cases{
      {"a compliant album of tracks not compliant",
       {in_album_missed, in_album_missed, alone_met},
       {true},
       "gainscout-folder: check by the targets: 1 compliant, 2 not compliant, 0 failed; 0 "
       "warned, 0 ignored; albums: 1 compliant, 0 not compliant\n",
       0},
      {"an album not compliant",
       {in_album_missed, in_album_missed},
       {true, false},
       "gainscout-folder: check by the targets: 0 compliant, 2 not compliant, 0 failed; 0 "
       "warned, 0 ignored; albums: 1 compliant, 1 not compliant\n",
       3},
      {"a file alone not compliant",
       {alone_missed},
       {},
       "gainscout-folder: check by the targets: 0 compliant, 1 not compliant, 0 failed; 0 "
       "warned, 0 ignored; albums: 0 compliant, 0 not compliant\n",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderRequest request;
    request.check_only = true;
    // Adds the albums' part to the line, even when there are none to count, as in the last row.
    request.album = true;
    const FolderSettings settings = folder_settings(request, 1);
    // The scan is empty, so no failure from it hides the statuses 0 and 3.
    const RunCounts counts = count_outcomes(c.outcomes, MediaScan{}, c.albums);
    EXPECT_EQ(summary_line(settings, counts), c.summary);
    EXPECT_EQ(exit_status(settings, counts, false), c.status);
  }
}

TEST(RunSummary, FailuresComeBeforeFilesOffTargetInTheStatus) {
  struct Case {
    std::string what;
    bool check_only;
    RunCounts counts;
    bool lost;
    int status;
  };
  // A failed file or a lost report gives 1 even where a file is off target, which alone gives 3.
  // The count of files not compliant matters only in a check: the same count of 1 ends a
  // normalizing run with 0 and a check with 3.
  const std::vector<Case> cases{
      {"all on target", false, {}, false, 0},
      {"off target", false, {.off_target = 1}, false, 3},
      {"off target, and a report lost", false, {.off_target = 1}, true, 1},
      {"a failure", false, {.off_target = 1, .failed = 1}, false, 1},
      {"not compliant does not fail a normalizing run", false, {.not_compliant = 1}, false, 0},
      {"a check: not compliant", true, {.done = 1, .not_compliant = 1}, false, 3},
      {"a check: all compliant", true, {.done = 2}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderRequest request;
    request.check_only = c.check_only;
    EXPECT_EQ(exit_status(folder_settings(request, 1), c.counts, c.lost), c.status);
  }
}

}  // namespace
}  // namespace gainscout
