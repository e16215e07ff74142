#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "folder/folder_jobs.hpp"
#include "folder/folder_settings.hpp"
#include "folder/media_scan.hpp"

namespace gainscout {

// How a folder run's files ended, counted: by the jobs, and by the scan (what it could not
// read, what it found done, what holds no media).
struct RunCounts {
  std::size_t done = 0;
  std::size_t copied = 0;
  std::size_t off_target = 0;
  std::size_t up_to_date = 0;  // skipped, their outputs up to date
  std::size_t skipped = 0;     // skipped for a reason that a line says
  std::size_t ignored = 0;
  std::size_t failed = 0;
  std::size_t warned = 0;  // of the files that did not fail
  std::size_t not_compliant = 0;
  // --check-only --album: those not compliant that are no album's of several, and the albums
  // of several files judged as one programme.
  std::size_t not_compliant_alone = 0;
  std::size_t albums_compliant = 0;
  std::size_t albums_not_compliant = 0;
};
RunCounts count_outcomes(const std::vector<FileOutcome>& outcomes, const MediaScan& scan,
                         const std::vector<bool>& album_verdicts = {});

// The last line of a run that was not interrupted, with its line end: "gainscout-folder: 3
// done, 1 off-target, 5 up to date, 0 skipped, 0 failed; 1 warned, 0 ignored", in the words of
// a dry run, a check by a standard, and a run that copies or judges. Pure.
std::string summary_line(const FolderSettings& settings, const RunCounts& counts);

// The exit status: 1 when a file failed or a record of the run was `lost`, else 3 when one
// landed off target (or, checked, was not compliant), else 0. Pure.
int exit_status(const FolderSettings& settings, const RunCounts& counts, bool lost);

}  // namespace gainscout
