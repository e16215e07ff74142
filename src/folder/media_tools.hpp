#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/file_measurement.hpp"
#include "expected.hpp"
#include "folder/album_tags.hpp"
#include "folder/second_pass_arguments.hpp"
#include "folder/track_decision.hpp"
#include "measure/ffmpeg_output.hpp"

namespace gainscout {

// Why a file was not written: one line in the user's words, and the lines beneath it (notes,
// what ffmpeg said last), each with its line end.
struct Failure {
  explicit Failure(std::string reason_, std::string details_ = {})
      : reason(std::move(reason_)), details(std::move(details_)) {}
  std::string reason{};
  std::string details{};
};

// A listing of this ffmpeg (its encoders, filters or muxers): the names, or none and why.
struct ToolListing {
  std::vector<std::string> names{};
  std::string failure{};
};

// Everything the folder program asks of ffmpeg, and nothing else does: the one seam between its
// decisions and the media tools, so that a test can stand in a model for them. Every call may
// come from several threads at once; each blocks until its ffmpeg has ended. A run that is
// being ended (an interrupt) makes every call end at once and fail.
class MediaTools {
 public:
  virtual ~MediaTools() = default;

  // Hears how far a pass has come: the media time reached, and the input's duration once
  // known.
  using Progress = std::function<void(double time, std::optional<double> duration)>;

  // One decode of every audio track of `source` with what `analysis` runs.
  virtual Expected<TracksMeasurement, TracksFailure> measure(const std::string& source,
                                                             const Targets& targets,
                                                             const TrackAnalysis& analysis,
                                                             const Progress& progress) = 0;

  // Writes the pass into pass.into; the failure, with what ffmpeg said last, when the file is
  // not whole.
  virtual std::optional<Failure> write(const SecondPass& pass, const Progress& progress) = 0;

  // The standard meter's figures of the tracks `which` of a written file, by position (none
  // where it gave none); why it could not be measured when it could not.
  virtual Expected<std::vector<std::optional<MeteredTrack>>, std::string> check(
      const std::string& written, const std::vector<std::size_t>& which, bool dual_mono) = 0;

  // The rate in kb/s of each audio stream of a file that lasts `duration` seconds, by the
  // bytes of its packets; with ffmpeg's name of the stream. Empty when they cannot be read.
  virtual std::vector<std::pair<std::string, std::uint32_t>> audio_rates(const std::string& file,
                                                                         double duration) = 0;

  // The bytes of a picture stream ("0:1") of a file, or none when they cannot be read whole
  // within `most` bytes.
  virtual std::optional<std::string> picture(const std::string& file, const std::string& stream,
                                             std::size_t most) = 0;

  // The settings that an output records in its tag, or none when it records none.
  virtual std::optional<std::string> recorded_settings(const std::string& file) = 0;

  // What the tags of a file (its own and its first audio stream's) say of its album; nothing
  // where they cannot be read.
  virtual AlbumTags album_tags(const std::string& file) = 0;

  // What this ffmpeg has. Filters and muxers: no names when they cannot be listed (nothing is
  // decided then); encoders: no names and the failure when they cannot.
  virtual ToolListing encoders() = 0;
  virtual ToolListing filters() = 0;
  virtual ToolListing muxers() = 0;
};

// The first of the filters that a run needs (ebur128, ametadata, volume; loudnorm too when
// `dynamic`) that a listing lacks; none where it lacks none, or names none (a listing that
// cannot be had decides nothing). Pure.
std::optional<std::string> missing_filter(const ToolListing& filters, bool dynamic);

}  // namespace gainscout
