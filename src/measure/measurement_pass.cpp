#include "measure/measurement_pass.hpp"

#include <utility>

#include "measure/first_pass.hpp"
#include "measure/track_reports.hpp"
#include "system/child_process.hpp"
#include "system/fatal_error.hpp"

namespace gainscout {
namespace {

constexpr std::string_view start_failure = "Failed to execute ffmpeg process";

// The report names the caller's line, where ffmpeg was started.
FatalError failure_of(const StartFailure& failure, std::string_view program,
                      SourceLocation location = SourceLocation::current()) {
  if (failure.stage == StartFailure::Stage::Directory) {
    return FatalError::generic(failure.error.structured(), location);
  }
  FatalError error = FatalError::context(start_failure, failure.error.structured(), location);
  if (failure.not_found) return std::move(error).with_details(missing_ffmpeg_note(program));
  return error;
}

}  // namespace

DiagnosticTail run_measurement_pass(const RunSettings& settings, const PassHooks& hooks) {
  std::string directory;
  if (!hooks.inherit_directory) {
    auto current = current_directory();
    if (!current) {
      throw failure_of(StartFailure{StartFailure::Stage::Directory, current.error()},
                       hooks.program);
    }
    directory = std::move(current.value());
  }
  // A pass in a group is ended by the group's owner, and by nothing else.
  auto child = ChildProcess::start(
      "ffmpeg",
      hooks.all_tracks ? track_analysis_arguments(settings.input, settings.targets, hooks.analysis)
                       : first_pass_arguments(settings),
      std::move(directory),
      hooks.group != nullptr ? ChildProcess::Interrupts::OwnersOnly
                             : ChildProcess::Interrupts::Shared);
  if (!child) throw failure_of(child.error(), hooks.program);
  const ChildGroup::Membership membership(hooks.group, child.value());
  ErrorStream stream(settings.input, hooks.on_stats, hooks.all_tracks);
  const auto error = child.value().drain(
      {}, [&stream](std::string_view piece) { stream.feed(piece); }, hooks.after_exit);
  if (error) {
    // Not left running, nor unwaited for.
    child.value().end();
    (void)child.value().wait();
    throw FatalError::generic(error->structured());
  }
  // gainscout's report tells nothing by how ffmpeg ended that its standard error does not:
  // ffmpeg that fails on the input leaves no report there, and the report stage says so.
  const auto ended = child.value().wait();
  if (!ended) throw FatalError::context(start_failure, ended.error().structured());
  DiagnosticTail tail = stream.finish();
  tail.exit_status = ended.value().signal != 0 ? 128 + ended.value().signal : ended.value().code;
  return tail;
}

}  // namespace gainscout
