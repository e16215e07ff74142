/*
 * Runs a folder job's steps on real files in a temporary folder, while a fake stands in for the
 * media tools and records what it was asked to do. A test changes the request and the fake after
 * the set-up, makes its inputs, then runs them either as a whole folder job or as one file's
 * steps. It reads the results from the caught lines, the outcomes, the output folder and the
 * fake's records. Those records last until the next set-up, so a test with several cases tears
 * down and sets up again between them.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "folder/fake_media_tools.hpp"
#include "folder/file_steps.hpp"
#include "folder/folder_console.hpp"
#include "folder/folder_jobs.hpp"
#include "folder/folder_report.hpp"
#include "folder/output_log.hpp"

namespace gainscout::testing {

namespace fs = std::filesystem;

// A folder of inputs and one of outputs, for a run over the fake tools.
class FolderFixture : public ::testing::Test {
 public:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() /
        ("gainscout-steps-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The path depends on the test's name, so cases of one test share it, and files left there
    // would show up in outputs().
    fs::remove_all(root_);
    fs::create_directories(root_ / "in");
    fs::create_directories(root_ / "out");
    request_ = FolderRequest{};
    // I, LRA and TP: a FLAC track at I -20 and TP -8 gets 4 dB and lands at -16 and -4.
    request_.targets = Targets{-16, 6, -1};
    fake_ = std::make_unique<FakeMediaTools>();
    group_ = std::make_unique<ChildGroup>();
    log_.reset();
  }
  void TearDown() override { fs::remove_all(root_); }

  // An input file of `bytes` bytes at `name` under in/, measured as `tracks`.
  MediaFile input(const std::string& name, std::vector<FakeTrack> tracks, double seconds = 60,
                  std::size_t bytes = 1000) {
    const fs::path path = root_ / "in" / name;
    // The name may hold folders, as "album/a.flac" does.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    MediaFile file;
    file.source = path.string();
    file.target = (root_ / "out" / name).string();
    file.output_name = name;
    // Drops the dot, ".flac" becoming "flac"; a name without an extension makes substr throw.
    file.extension = path.extension().string().substr(1);
    file.size = bytes;
    // Keyed by the source path, so a test that erases this entry makes the file's measurement
    // fail.
    fake_->inputs[file.source] = fake_measurement(tracks, seconds);
    return file;
  }

  // Reads request_ at each call, so a change to it counts only when made before the run.
  FolderSettings settings() {
    request_.input = (root_ / "in").string();
    request_.output = (root_ / "out").string();
    return folder_settings(request_, 1);
  }

  // The whole run of `files` with `jobs` workers, its lines and its report caught.
  struct Run {
    std::string errors;
    std::string output;
    std::string report;
    std::vector<FileOutcome> outcomes;
    std::vector<bool> album_verdicts;
  };
  Run run_all(const std::vector<MediaFile>& inputs, std::size_t jobs = 1) {
    const FolderSettings decided = settings();
    // Each file's album, as the run finds them before its jobs.
    MediaScan scan;
    scan.files = inputs;
    assign_albums(decided, scan, *fake_, jobs);
    const std::vector<MediaFile>& files = scan.files;
    // Declared before the console, whose callbacks hold references to it.
    Run caught;
    Console::Streams streams{[&caught](std::string_view text) { caught.errors += text; },
                             [&caught](std::string_view text) -> std::optional<SystemError> {
                               caught.output += text;
                               return std::nullopt;
                             },
                             []() -> std::optional<SystemError> { return std::nullopt; }};
    std::vector<std::uintmax_t> sizes;
    for (const MediaFile& file : files) sizes.push_back(file.size);
    Console console(
        FolderProgress(sizes, decided.dry_run),
        [&caught](std::string_view line) -> std::optional<SystemError> {
          caught.report += line;
          return std::nullopt;
        },
        "", false, streams);
    FileSteps steps(decided, *fake_, *group_, {}, log_.get(), &console);
    FolderJobs run(decided, files, steps, *group_, console);
    EXPECT_EQ(run.run(jobs), std::nullopt);
    caught.outcomes = run.outcomes();
    caught.album_verdicts = run.album_verdicts();
    return caught;
  }

  // Takes one file through its steps without the jobs, a console or the search for albums.
  FileResult run(const MediaFile& file) {
    const FolderSettings decided = settings();
    FileSteps steps(decided, *fake_, *group_, {}, log_.get());
    return steps.run(file, 0);
  }

  // The files under out/, hidden ones too.
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "out")) {
      if (entry.is_regular_file())
        names.push_back(fs::relative(entry.path(), root_ / "out").generic_string());
    }
    // Directory iteration has no set order, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The first track's gain in each full pass since the set-up; NaN marks a track that was not
  // encoded, and needs std::isnan, as it equals nothing.
  std::vector<double> gains() const {
    std::vector<double> gains;
    for (const SecondPass& pass : fake_->full_passes()) {
      gains.push_back(pass.tracks.at(0).source.encode ? pass.tracks[0].decision.gain_db
                                                      : std::nan(""));
    }
    return gains;
  }

  fs::path root_;
  FolderRequest request_;
  std::unique_ptr<FakeMediaTools> fake_;
  std::unique_ptr<ChildGroup> group_;
  std::unique_ptr<OutputLog> log_;  // where the outputs written are added; none unless set
};

}  // namespace gainscout::testing
