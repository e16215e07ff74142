/*
 * Turns the per-file outcomes of a run and the totals of its scan into one set of counts, then
 * derives both the closing line and the process's exit status from them. The counting comes first.
 * The other two functions take only the settings and the finished counts, so the line and the
 * status rest on the same numbers.
 */
#include "folder/run_summary.hpp"

namespace gainscout {

RunCounts count_outcomes(const std::vector<FileOutcome>& outcomes, const MediaScan& scan,
                         const std::vector<bool>& album_verdicts) {
  RunCounts counts;
  for (const FileOutcome& outcome : outcomes) {
    switch (outcome.result) {
      case Result::Done: ++counts.done; break;
      case Result::Copied: ++counts.copied; break;
      case Result::OffTarget: ++counts.off_target; break;
      // A quiet skip joins the files that the scan itself found done, which are added below.
      case Result::Skipped: ++(outcome.quiet ? counts.up_to_date : counts.skipped); break;
      case Result::Ignored: ++counts.ignored; break;
      case Result::Failed: ++counts.failed; break;
      // Left out of the result counts, so these can add up to fewer than the outcomes.
      case Result::Interrupted: break;
    }
    if (outcome.warned && outcome.result != Result::Failed) ++counts.warned;
    // An outcome without a verdict counts neither way; only an explicit false is a miss.
    if (outcome.compliant.has_value() && !*outcome.compliant) {
      ++counts.not_compliant;
      if (!outcome.in_album) ++counts.not_compliant_alone;
    }
  }
  for (const bool compliant : album_verdicts) {
    ++(compliant ? counts.albums_compliant : counts.albums_not_compliant);
  }
  // Added, not assigned: two failed jobs and one scan failure make 3.
  counts.failed += scan.failures.size();
  counts.up_to_date += scan.skipped;
  counts.ignored += scan.ignored;
  return counts;
}

std::string summary_line(const FolderSettings& settings, const RunCounts& counts) {
  const auto number = [](std::size_t count) { return std::to_string(count); };
  const std::string tail = number(counts.failed) + " failed; " + number(counts.warned) +
                           " warned, " + number(counts.ignored) + " ignored";
  std::string summary = "gainscout-folder: ";
  if (settings.check_only) {
    // The counts are unsigned, so the subtraction needs every file that is not compliant to be
    // among the done.
    summary += "check by " + settings.standard_name + ": " +
               number(counts.done - counts.not_compliant) + " compliant, " +
               number(counts.not_compliant) + " not compliant, " + tail;
    if (settings.album) {
      summary += "; albums: " + number(counts.albums_compliant) + " compliant, " +
                 number(counts.albums_not_compliant) + " not compliant";
    }
    return summary + "\n";
  }
  // Carries its own trailing comma, so that the empty string leaves no gap in the line.
  const std::string copied =
      settings.skip_within ? number(counts.copied) + (settings.dry_run ? " to copy, " : " copied, ")
                           : std::string();
  if (settings.dry_run) {
    summary += "dry run: " + number(counts.done) + " to do, " + copied;
  } else {
    summary +=
        number(counts.done) + " done, " + copied + number(counts.off_target) + " off-target, ";
  }
  summary +=
      number(counts.up_to_date) + " up to date, " + number(counts.skipped) + " skipped, " + tail;
  if (settings.standard && !settings.dry_run) {
    summary +=
        "; " + number(counts.not_compliant) + " not compliant with " + settings.standard_name;
    if (settings.album) {
      summary += "; albums: " + number(counts.albums_compliant) + " compliant, " +
                 number(counts.albums_not_compliant) + " not compliant";
    }
  }
  return summary + "\n";
}

int exit_status(const FolderSettings& settings, const RunCounts& counts, bool lost) {
  // Failures first: a file that was not written, or a record of the run that was lost, says
  // more than one that landed off target or, checked, was not compliant.
  if (counts.failed > 0 || lost) return 1;
  // For example, three files of one album that miss alone while the album passes give 0 + 0, hence
  // status 0.
  if (settings.check_only) {
    // With --album, an album of several files is judged as one programme, not by its files.
    const std::size_t missed = settings.album
                                   ? counts.not_compliant_alone + counts.albums_not_compliant
                                   : counts.not_compliant;
    return missed > 0 ? 3 : 0;
  }
  // A miss against the standard shows in the summary of a writing run but does not change its
  // status.
  return counts.off_target > 0 ? 3 : 0;
}

}  // namespace gainscout
