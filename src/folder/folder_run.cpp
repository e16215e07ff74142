#include "folder/folder_run.hpp"

#include <atomic>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "folder/ffmpeg_tools.hpp"
#include "folder/file_steps.hpp"
#include "folder/folder_command_line.hpp"
#include "folder/folder_console.hpp"
#include "folder/folder_jobs.hpp"
#include "folder/folder_progress.hpp"
#include "folder/folder_report.hpp"
#include "folder/folder_settings.hpp"
#include "folder/media_scan.hpp"
#include "folder/output_log.hpp"
#include "folder/run_checks.hpp"
#include "folder/run_summary.hpp"
#include "measure/measurement_pass.hpp"
#include "system/child_group.hpp"
#include "system/child_process.hpp"
#include "system/interrupt_watch.hpp"
#include "system/standard_streams.hpp"
#include "text/quoted_text.hpp"

namespace gainscout {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view program = "gainscout-folder";

// Says what is wrong and returns status 2; with `usage`, the usage line follows.
int cannot_start(std::string_view message, std::string_view notes = {}, bool usage = false) {
  std::string text = std::string(program) + ": error: " + std::string(message) + "\n";
  text += notes;
  if (usage) {
    text += folder_usage_line();
    text += "\nTry gainscout-folder --help for more information.\n";
  }
  write_standard_error(text);
  return 2;
}

// The run cannot use this ffmpeg: it lacks a filter that every file needs.
int no_filter(const FolderSettings& settings, const std::string& missing) {
  return cannot_start("this ffmpeg has no " + missing + " filter",
                      "note: gainscout-folder measures every track with ffmpeg's ebur128 "
                      "and writes it with volume" +
                          std::string(settings.dynamic ? " and loudnorm" : "") +
                          "; a build without them (some small ones leave filters out) cannot "
                          "be used: install a full build of ffmpeg\n");
}

// Help or the version line, on standard output.
int print_text(const std::string& text) {
  auto error = standard_output().write(text);
  if (!error) error = standard_output().flush();
  if (error && error->category() != ErrorCategory::BrokenPipe) {
    write_standard_error(std::string(program) +
                         ": error: cannot write standard output: " + error->plain() + "\n");
    return 1;
  }
  return 0;
}

// What the scan found unreadable, or no file at all, or done before: a line (but for what is
// done) and a report entry each.
void say_scan(const MediaScan& scan, Console& console) {
  const auto say = [&console](const ScanFailure& found, const std::string& result) {
    const std::string said = result + ": " + shown_name(found.source) + ": " + found.reason + "\n";
    if (result == "failed") {
      write_standard_error(said);
    } else {
      console.people(said);
    }
    ReportEntry entry;
    entry.input = found.source;
    entry.result = result;
    entry.reason = found.reason;
    console.record(render_report_line(entry));
  };
  for (const ScanFailure& failure : scan.failures) say(failure, "failed");
  for (const ScanFailure& entry : scan.unreadable_entries) say(entry, "ignored");
  for (const MediaFile& file : scan.skipped_files) {
    ReportEntry entry;
    entry.input = file.source;
    entry.output = file.target;
    entry.result = "skipped";
    entry.reason = "its output is up to date";
    console.record(render_report_line(entry));
  }
}

// The progress of the files to do: by their sizes until their durations are known.
FolderProgress progress_of(const std::vector<MediaFile>& files, bool dry_run) {
  std::vector<std::uintmax_t> sizes;
  std::vector<std::string> kinds;
  for (const MediaFile& file : files) {
    sizes.push_back(file.size);
    kinds.emplace_back(container_kind(file.extension)->extension);
  }
  return FolderProgress(std::move(sizes), dry_run, std::move(kinds));
}

int run_folder_line(std::span<const ArgumentWord> words) {
  FolderCommandLine line = read_folder_command_line(words);
  if (std::holds_alternative<FolderHelp>(line)) return print_text(render_folder_help());
  if (std::holds_alternative<FolderVersion>(line)) return print_text(render_folder_version());
  if (const auto* rejected = std::get_if<FolderCommandLineError>(&line)) {
    return cannot_start(rejected->message, rejected->notes, true);
  }
  FolderRequest request = std::move(std::get<FolderRequest>(line));
  const auto input_is_folder = settle_paths(request);
  if (!input_is_folder) {
    return cannot_start(input_is_folder.error().message, input_is_folder.error().notes);
  }
  const bool folder = input_is_folder.value();
  const FolderSettings settings = folder_settings(request);
  if (!program_found("ffmpeg")) {
    return cannot_start("ffmpeg is not to be found", missing_ffmpeg_note(program));
  }
  ChildGroup group;
  FfmpegTools tools(group);
  // A check, which is to take no longer than the meter alone, asks only when a file fails.
  if (!settings.check_only) {
    if (auto missing = missing_filter(tools.filters(), settings.dynamic)) {
      return no_filter(settings, *missing);
    }
    if (auto problem = output_is_input(settings, folder)) return cannot_start(*problem);
  }
  auto scan = scan_media(settings.input, settings.output);
  if (!scan) return cannot_start(scan.error());
  // The log of the outputs written before, in the output folder (beside the output file).
  const fs::path output_path = file_path(settings.output);
  // A check writes nothing and has no output to look at.
  OutputLog log;
  if (!settings.check_only) {
    log = OutputLog::read(folder ? output_path : output_path.parent_path());
    judge_outputs(scan.value(), log, settings.record, request.force,
                  folder && input_inside_output(path_of(settings.input), output_path));
  }
  if (settings.album) {
    assign_albums(settings, scan.value(), tools, settings.jobs);
    redo_whole_albums(scan.value());
  }
  auto report = open_report(request.report, settings);
  if (!report) return cannot_start(report.error());

  // A dry run writes nothing, not even the folder; a check has none.
  if (!settings.dry_run && !settings.check_only) {
    if (auto problem = prepare_output_folder(settings, folder)) return cannot_start(*problem);
  }
  // Said once the output folder is known to be there and writable: its own failure says more.
  if (const auto& unreadable = log.unreadable(); unreadable && !settings.check_only) {
    write_standard_error(std::string(program) + ": warning: the log of outputs " +
                         shown_name(text_of(log.path())) + " cannot be read (" + *unreadable +
                         "), so it is taken as empty: no output there is replaced without "
                         "--force\n");
  }
  if (!settings.dry_run && !settings.check_only) {
    // What runs that were ended left in the output folder, also for inputs that are gone.
    if (folder) {
      for (const ScanFailure& left : remove_leftovers(file_path(settings.output))) {
        write_standard_error(std::string(program) + ": warning: " + shown_name(left.source) +
                             ", left by a run that was ended, " + left.reason + "\n");
      }
    }
  }

  const std::vector<MediaFile>& files = scan.value().files;
  Console console(progress_of(files, settings.dry_run), report.value().sink, report.value().name,
                  report.value().on_output);
  say_scan(scan.value(), console);
  // The muxers, asked for once: an output that this ffmpeg cannot write fails at once.
  // A check writes nothing and needs none.
  std::vector<std::string> muxers;
  if (!settings.check_only) muxers = tools.muxers().names;
  FileSteps steps(settings, tools, group, std::move(muxers),
                  settings.dry_run || settings.check_only ? nullptr : &log, &console);
  FolderJobs jobs(settings, files, steps, group, console);
  std::atomic<int> interrupted{0};
  std::optional<std::string> no_jobs;
  {
    tie_children_to_this_process();
    const InterruptWatch watch([&](int status) {
      interrupted.store(status);
      group.end_all();
    });
    no_jobs = jobs.run(settings.jobs);
  }
  console.end();
  if (no_jobs) {
    write_standard_error(std::string(program) + ": error: " + *no_jobs + "\n");
    return 1;
  }
  if (auto missing = steps.missing_filter()) return no_filter(settings, *missing);
  if (interrupted.load() != 0) {
    (void)standard_output().flush();
    write_standard_error(std::string(program) + ": interrupted\n");
    return interrupted.load();
  }
  const RunCounts counts = count_outcomes(jobs.outcomes(), scan.value(), jobs.album_verdicts());
  console.people(summary_line(settings, counts));
  console.flush();
  return exit_status(settings, counts, console.lost());
}

}  // namespace

int run_folder(std::span<const ArgumentWord> words) {
  try {
    return run_folder_line(words);
  } catch (const std::exception& error) {
    // A fault of this program that nothing on the way turned into a file's failure (each file
    // has its own handler): said, and a failure of the run.
    write_standard_error(std::string(program) + ": error: " + error.what() + "\n");
    return 1;
  }
}

}  // namespace gainscout
