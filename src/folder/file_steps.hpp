#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/file_measurement.hpp"
#include "expected.hpp"
#include "folder/encoder_drift.hpp"
#include "folder/file_result.hpp"
#include "folder/folder_console.hpp"
#include "folder/folder_settings.hpp"
#include "folder/media_scan.hpp"
#include "folder/media_tools.hpp"
#include "folder/output_log.hpp"
#include "folder/track_plans.hpp"
#include "system/child_group.hpp"
#include "system/file_lock.hpp"

namespace gainscout {

// What a file's measurement leaves for its writing; its job owns it from the measurement to the
// write.
struct MeasuredFile {
  TracksMeasurement measurement{};
  const ContainerKind* kind = nullptr;  // none for --check-only
  std::optional<FileState> before{};    // the input as it was measured
  InputFacts facts{};
  std::vector<Warning> warnings{};
  // Written again whatever its output is now: --force, or other settings recorded there.
  bool redo = false;
  // Lines for people said as soon as the measurement ends ("redo: ...").
  std::string said{};
};

// The album that a file's write belongs to (--album): its folder, its one gain once every file
// is measured (none for an album of one file), and what its encoders did to its tracks.
struct FileAlbum {
  std::string folder{};  // by folder; by tags, empty and the tags say it
  AlbumTags tags{};
  std::optional<AlbumGain> gain{};
  EncoderDrifts* drifts = nullptr;
  bool one_of_several = false;  // the run has other albums: the lines name it
};

// The steps of one file's work, each returning what it came to: the measurement, the openings
// of its encoders while its album waits, and the write (a copy, a dry run's lines, a check's
// verdict, or the second pass with its corrections). Everything outside goes through the media
// tools; the steps print nothing. Thread-safe: several files' steps run at once.
class FileSteps {
 public:
  // `muxers`: this ffmpeg's, empty when not known. `log`: the output folder's log of outputs,
  // where each output written is added; none for a run that writes nothing. `console`: where
  // progress goes; none in a test.
  FileSteps(const FolderSettings& settings, MediaTools& tools, ChildGroup& group,
            std::vector<std::string> muxers, OutputLog* log = nullptr, Console* console = nullptr);

  // Everything before the second pass: what is done already, where the output would go, and
  // one decode that measures every track; the file's result when that is all.
  Expected<MeasuredFile, FileResult> measure(const MediaFile& file, std::size_t index);

  // While its album waits for the measurement of its other files, a file's openings are tried
  // at the gains it would have alone: an encoder's drift hardly moves with the gain.
  void try_openings_while_waiting(const MediaFile& file, MeasuredFile& measured,
                                  EncoderDrifts& drifts);

  // What the measurement makes of the file: its plans, then the verdict (--check-only), the
  // lines of a dry run, a copy (--skip-within) or the second pass. `album` none without
  // --album.
  FileResult write(const MediaFile& file, std::size_t index, MeasuredFile& measured,
                   const FileAlbum* album);

  // Both, for a file that is no album's.
  FileResult run(const MediaFile& file, std::size_t index);

  // The filter that a check found missing after a file failed: every file would fail alike.
  std::optional<std::string> missing_filter() const;

  // A fault of this program on one file (an exception that nothing on the way turned into a
  // result): that file's failure, not the whole run's.
  FileResult fault(std::string what) const;

  // Whether the run is being ended (an interrupt).
  bool stopped() const noexcept { return group_.ended(); }

 private:
  struct Write;

  std::optional<FileResult> measure(const MediaFile& file, std::size_t index,
                                    MeasuredFile& measured);
  FileResult fail(FileResult result, Failure failure) const;
  Expected<FileLock, FileResult> claim_output(const MediaFile& file, bool redo,
                                              FileResult& result) const;
  std::optional<FileResult> done_before(const MediaFile& file, MeasuredFile& measured);
  std::optional<Failure> writes_into_input(const MediaFile& file) const;
  Expected<const ContainerKind*, Failure> output_kind(const MediaFile& file) const;
  void read_stream_rates(const MediaFile& file, MeasuredFile& measured);
  TrackPlans plans_of(const MeasuredFile& measured, const std::optional<AlbumGain>& album);
  FileResult checked_only(MeasuredFile& measured);
  FileResult copy_as_it_is(const MediaFile& file, MeasuredFile& measured, FileResult result,
                           std::vector<TrackPlan>& plans);
  std::optional<FileResult> pass(Write& write, std::vector<TrackPlan>& plans,
                                 const std::vector<TrackSource>& sources, FileResult& result);
  FileResult finish_write(Write& write, const std::vector<TrackPlan>& plans, FileResult result);
  void add_to_log(const MediaFile& file, const std::optional<FileState>& input,
                  const std::string& settings, std::vector<Warning>& warnings) const;
  FileResult write_tries(const MediaFile& file, std::size_t index, MeasuredFile& measured,
                         FileResult result, std::vector<TrackPlan>& plans, const FileAlbum* album);
  void try_openings(const MediaFile& file, const MeasuredFile& measured,
                    const std::vector<TrackPlan>& plans, EncoderDrifts& drifts,
                    std::vector<Warning>& warnings);
  bool filters_missing();
  const EncoderList& encoders();

  const FolderSettings& settings_;
  MediaTools& tools_;
  ChildGroup& group_;
  std::vector<std::string> muxers_{};
  OutputLog* log_{};
  Console* console_{};
  std::once_flag filters_once_{};
  std::string missing_filter_{};
  std::atomic<bool> filters_known_{false};
  std::once_flag encoders_once_{};
  EncoderList encoders_{};
};

// Judges each track by the standard, by the figures that `figures` gives for it (none for a
// track that is not judged): the file's verdict, or none when no track was judged (--no-check)
// or the run has no standard. Pure.
std::optional<Verdict> judge_tracks(const std::optional<DeliveryStandard>& standard,
                                    std::vector<TrackResult>& tracks,
                                    const std::vector<std::optional<MeteredTrack>>& figures);

// What the lines and the report say of each planned track; with the output's figures once
// `written`. Pure.
std::vector<TrackResult> track_results(const std::vector<TrackPlan>& plans, bool written);

}  // namespace gainscout
