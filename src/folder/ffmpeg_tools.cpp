#include "folder/ffmpeg_tools.hpp"

#include <chrono>
#include <cmath>

#include "folder/folder_settings.hpp"
#include "folder/media_scan.hpp"
#include "folder/output_encoding.hpp"
#include "folder/settings_record.hpp"
#include "measure/ffmpeg_lines.hpp"
#include "measure/line_tail.hpp"
#include "measure/progress.hpp"
#include "report/failure_note.hpp"
#include "system/child_process.hpp"
#include "system/file_access.hpp"
#include "text/quoted_text.hpp"

namespace gainscout {
namespace {

constexpr std::string_view program = "gainscout-folder";

// How long an ffmpeg's pipes are read after it has ended, when something that it left behind
// holds them: ffmpeg's own output is whole by then.
constexpr std::chrono::milliseconds after_exit{2000};

// What "ffmpeg -hide_banner WHAT" printed on standard output (its first MiB), whether it could
// be read to its end, and whether ffmpeg ended with success.
struct FfmpegListing {
  std::string text;
  bool read = false;
  bool succeeded = false;
  std::string failure;  // why it was not read, or did not succeed
};

// With `output` false, what it printed on standard error, as "ffmpeg -i FILE" describes a file.
// At most `most` bytes are kept.
FfmpegListing ffmpeg_listing(const std::vector<std::string>& words, bool output = true,
                             std::size_t most = std::size_t{1} << 20) {
  FfmpegListing listing;
  std::vector<std::string> arguments{"-hide_banner"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  const std::string what = words.front();
  auto child = ChildProcess::start("ffmpeg", arguments);
  if (!child) {
    listing.failure = "ffmpeg cannot be started: " + child.error().error.plain();
    return listing;
  }
  const OutputSink keep = [&listing, most](std::string_view piece) {
    if (listing.text.size() < most) listing.text += piece.substr(0, most - listing.text.size());
  };
  const auto failure =
      child.value().drain(output ? keep : OutputSink(), output ? OutputSink() : keep, after_exit);
  if (failure) child.value().end();
  const auto ended = child.value().wait();
  listing.read = !failure;
  listing.succeeded = ended && ended.value().succeeded();
  if (failure) {
    listing.failure = "ffmpeg " + what + " could not be read: " + failure->plain();
  } else if (!ended) {
    listing.failure = "ffmpeg " + what + " could not be waited for: " + ended.error().plain();
  } else if (!listing.succeeded) {
    listing.failure = "ffmpeg " + what + " ended with status " + std::to_string(ended.value().code);
  }
  return listing;
}

// The names of a listing that could be read and ended with success; none otherwise.
ToolListing listed(const std::string& what, std::vector<std::string> (*read)(std::string_view)) {
  const FfmpegListing listing = ffmpeg_listing({what});
  ToolListing names;
  if (listing.read && listing.succeeded) names.names = read(listing.text);
  names.failure = listing.failure;
  return names;
}

}  // namespace

std::string ffmpeg_said(const DiagnosticTail& tail) {
  std::vector<std::string_view> said;
  for (const std::string& line : tail.last_lines) {
    const std::string_view kept = last_redrawn_piece(line, [](std::string_view piece) {
      return piece.find_first_not_of(" \t") != std::string_view::npos && !read_stats(piece);
    });
    if (!kept.empty()) said.push_back(kept);
  }
  if (said.size() > 5) said.erase(said.begin(), said.end() - 5);
  std::string text;
  for (std::string_view line : said) text += "    " + shown_name(line) + "\n";
  return text;
}

Expected<TracksMeasurement, TracksFailure> FfmpegTools::measure(const std::string& source,
                                                                const Targets& targets,
                                                                const TrackAnalysis& analysis,
                                                                const Progress& progress) {
  PassHooks hooks;
  hooks.group = &group_;
  hooks.program = program;
  hooks.inherit_directory = true;
  hooks.after_exit = after_exit;
  hooks.analysis = analysis;
  if (progress) {
    hooks.on_stats = [&progress](const Stats& stats, std::optional<double> duration) {
      progress(stats.time.value_or(0), duration);
    };
  }
  return measure_tracks(RunSettings{source, targets}, hooks);
}

std::optional<Failure> FfmpegTools::write(const SecondPass& pass, const Progress& progress) {
  const std::vector<std::string> arguments = second_pass_arguments(pass);
  auto child = ChildProcess::start("ffmpeg", arguments, {}, ChildProcess::Interrupts::OwnersOnly);
  if (!child) return Failure{"ffmpeg cannot be started: " + child.error().error.plain()};
  const std::filesystem::path into = path_of(pass.into);
  LineTail tail(pass.name);
  StatsReader stats;
  bool hidden = false;
  std::optional<SystemError> read_error;
  std::optional<ChildExit> exit;
  {
    const ChildGroup::Membership membership(&group_, child.value());
    read_error = child.value().drain(
        {},
        [&](std::string_view piece) {
          tail.feed(piece);
          // ffmpeg has made the file by its first stats line: hidden on Windows as soon as
          // it is there, where a leading dot hides nothing.
          const bool fresh = stats.feed(piece);
          if (fresh && !hidden) {
            set_hidden(into, true);
            hidden = true;
          }
          if (fresh && stats.latest().time && progress) progress(*stats.latest().time, {});
        },
        after_exit);
    if (read_error) child.value().end();
    auto ended = child.value().wait();
    if (ended) exit = ended.value();
  }
  if (exit && exit->succeeded() && !read_error) {
    set_hidden(into, true);
    return std::nullopt;
  }
  std::string how = !exit               ? "could not be waited for"
                    : exit->signal != 0 ? "was ended by signal " + std::to_string(exit->signal)
                                        : "ended with status " + ffmpeg_status(exit->code);
  if (read_error) how = "could not be read: " + read_error->plain();
  return Failure{"the second pass (ffmpeg) " + how, ffmpeg_said(tail.finish())};
}

Expected<std::vector<std::optional<MeteredTrack>>, std::string> FfmpegTools::check(
    const std::string& written, const std::vector<std::size_t>& which, bool dual_mono) {
  PassHooks hooks;
  hooks.group = &group_;
  hooks.program = program;
  hooks.inherit_directory = true;
  hooks.after_exit = after_exit;
  hooks.analysis = TrackAnalysis{true, false, which, dual_mono};
  // The targets are loudnorm's, which a check does not run.
  auto measured = measure_tracks(RunSettings{written, Targets{}}, hooks);
  if (!measured) return measured.error().error.message();
  std::vector<std::optional<MeteredTrack>> figures(which.size());
  for (std::size_t at = 0; at < which.size() && at < measured.value().tracks.size(); ++at) {
    figures[at] = metered_track(measured.value().tracks[at].meter);
  }
  return figures;
}

std::vector<std::pair<std::string, std::uint32_t>> FfmpegTools::audio_rates(const std::string& file,
                                                                            double duration) {
  const FfmpegListing read = ffmpeg_listing(
      {"-nostdin", "-v", "verbose", "-i", file, "-map", "0:a", "-c", "copy", "-f", "null", "-"},
      false);
  std::vector<std::pair<std::string, std::uint32_t>> rates;
  for (const auto& [stream, bytes] : read_audio_bytes(read.text)) {
    rates.emplace_back(stream, static_cast<std::uint32_t>(
                                   std::lround(static_cast<double>(bytes) * 8 / duration / 1000)));
  }
  return rates;
}

std::optional<std::string> FfmpegTools::picture(const std::string& file, const std::string& stream,
                                                std::size_t most) {
  FfmpegListing read = ffmpeg_listing({"-nostdin", "-v", "error", "-i", file, "-map", stream, "-c",
                                       "copy", "-f", "image2pipe", "-"},
                                      true, most);
  if (!read.read || !read.succeeded || read.text.empty() || read.text.size() >= most) {
    return std::nullopt;
  }
  return std::move(read.text);
}

std::optional<std::string> FfmpegTools::recorded_settings(const std::string& file) {
  return read_settings_record(ffmpeg_listing({"-nostdin", "-i", file}, false).text);
}

AlbumTags FfmpegTools::album_tags(const std::string& file) {
  // ffmpeg's own metadata format, the file's tags merged with its first audio stream's (where
  // Ogg and Opus keep theirs). A file without audio has no album, and ffmpeg fails on it.
  const FfmpegListing read =
      ffmpeg_listing({"-nostdin", "-v", "error", "-i", file, "-map_metadata:g", "0:g",
                      "-map_metadata:g", "0:s:a:0", "-f", "ffmetadata", "-"},
                     true, std::size_t{1} << 16);
  if (!read.read || !read.succeeded) return {};
  return read_album_tags(read.text);
}

ToolListing FfmpegTools::encoders() {
  // The encoders that a listing names even where ffmpeg ended badly after it.
  const FfmpegListing listing = ffmpeg_listing({"-encoders"});
  ToolListing names;
  if (listing.read) names.names = read_encoder_names(listing.text);
  if (names.names.empty()) names.failure = listing.failure;
  return names;
}

ToolListing FfmpegTools::filters() { return listed("-filters", read_filter_names); }

ToolListing FfmpegTools::muxers() { return listed("-muxers", read_muxer_names); }

}  // namespace gainscout
