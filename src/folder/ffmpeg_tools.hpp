#pragma once

#include "folder/media_tools.hpp"
#include "system/child_group.hpp"

namespace gainscout {

// The media tools as ffmpeg, started as a child of this program in `group` for each call (the
// one on the PATH). A pass's output is hidden (on Windows) from ffmpeg's first stats line.
class FfmpegTools final : public MediaTools {
 public:
  explicit FfmpegTools(ChildGroup& group) : group_(group) {}

  Expected<TracksMeasurement, TracksFailure> measure(const std::string& source,
                                                     const Targets& targets,
                                                     const TrackAnalysis& analysis,
                                                     const Progress& progress) override;
  std::optional<Failure> write(const SecondPass& pass, const Progress& progress) override;
  Expected<std::vector<std::optional<MeteredTrack>>, std::string> check(
      const std::string& written, const std::vector<std::size_t>& which, bool dual_mono) override;
  std::vector<std::pair<std::string, std::uint32_t>> audio_rates(const std::string& file,
                                                                 double duration) override;
  std::optional<std::string> picture(const std::string& file, const std::string& stream,
                                     std::size_t most) override;
  std::optional<std::string> recorded_settings(const std::string& file) override;
  AlbumTags album_tags(const std::string& file) override;
  ToolListing encoders() override;
  ToolListing filters() override;
  ToolListing muxers() override;

 private:
  ChildGroup& group_;
};

// What ffmpeg said last, for a second pass that failed: its last lines that hold more than a
// stats line, each by its last piece that is no stats state, at most five, each indented with
// its line end.
std::string ffmpeg_said(const DiagnosticTail& tail);

}  // namespace gainscout
