#pragma once

// A stand-in for ffmpeg behind the folder program's one seam: inputs that a test describes by
// their figures, and a model encoder whose output lands where the gain puts it, moved by a
// drift that the test sets (or by a model of its own), at a rate that the test sets. Every
// pass is recorded, and writes a small file where ffmpeg would, so that the program's renames
// and removals run for real. A measurement and a pass tell their progress once, halfway, as
// ffmpeg's stats lines would.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folder/media_tools.hpp"

namespace gainscout::testing {

// One audio track of an input, by its figures.
struct FakeTrack {
  double i = -20;
  double tp = -6;  // dBTP
  double lra = 4;
  std::string codec = "mp3";
  std::uint32_t bit_rate = 128;  // kb/s, as ffmpeg shows it
  std::string language{};
  bool has_loudness = true;  // loudnorm's values, for a dynamic pass
};

// The measurement that ffmpeg's analysis gives of an input of `seconds` with these tracks:
// a meter whose blocks all lie at the track's level, its opening's among them.
inline TracksMeasurement fake_measurement(const std::vector<FakeTrack>& tracks,
                                          double seconds = 60) {
  TracksMeasurement measurement;
  InputRecord& input = measurement.input;
  input.described = true;
  input.duration = seconds;
  for (std::size_t at = 0; at < tracks.size(); ++at) {
    const FakeTrack& track = tracks[at];
    InputStream stream;
    stream.index = "0:" + std::to_string(at);
    stream.codec = track.codec;
    stream.language = track.language;
    stream.sample_rate = 44100;
    stream.layout = "stereo";
    stream.sample_format = "fltp";
    stream.bit_rate = track.bit_rate;
    input.audio.push_back(stream);
    TrackMeasurement measured;
    TrackMeter& meter = measured.meter;
    meter.i = track.i;
    meter.lra = track.lra;
    meter.summary_peak_db = track.tp;
    meter.true_peak = std::pow(10.0, track.tp / 20);
    meter.max_short_term = track.i + 2;
    const std::size_t frames = static_cast<std::size_t>(seconds * 10);
    meter.frames = frames;
    meter.blocks.assign(frames, track.i);
    meter.opening_blocks = std::min<std::size_t>(frames, TrackMeter::opening_seconds * 10);
    meter.opening_peak = meter.true_peak;
    if (track.has_loudness) {
      measured.loudness = Loudness{std::to_string(track.i), std::to_string(track.tp),
                                   std::to_string(track.lra), std::to_string(track.i - 10), "0.00"};
    } else {
      measured.failure = "loudnorm printed no report for it";
    }
    measurement.tracks.push_back(std::move(measured));
  }
  input.audio_count = tracks.size();
  return measurement;
}

class FakeMediaTools final : public MediaTools {
 public:
  // What the model encoder makes of one encoded track: from the input's figures and the pass's
  // track (its gain, its encoding), and the number of the pass among all written so far.
  using Encoder =
      std::function<MeteredTrack(const MeteredTrack& input, const PassTrack& track, int pass)>;

  // The inputs by the name that ffmpeg is given; a name without one fails to be measured.
  std::map<std::string, TracksMeasurement> inputs;
  // The drift of every lossy encoder's output from where the gain puts it.
  double level_drift = 0;
  double peak_drift = 0;
  // Replaces the drift's model where set.
  Encoder encoder;
  // The rate in kb/s that an encoder lands at, from the rate it is asked for; none: as asked.
  std::function<std::uint32_t(std::uint32_t asked)> rate;
  // Decides the fate of a pass before it is written: a failure fails it, and a test may do
  // what happens meanwhile (an interrupt, an input that changes).
  std::function<std::optional<Failure>(const SecondPass&)> before_write;
  // Decides what a check finds after the model has given its figures, one for each track it
  // measures: a text fails the check, and a test may change the figures meanwhile.
  std::function<std::optional<std::string>(const std::string& file,
                                           std::vector<std::optional<MeteredTrack>>& figures)>
      on_check;
  // The bytes of an input's attached picture, by the input's name.
  std::map<std::string, std::string> pictures;
  // The settings that an output records, by its name.
  std::map<std::string, std::string> recorded;
  // What an input's tags say of its album, by the input's name.
  std::map<std::string, AlbumTags> albums;
  ToolListing filter_listing{{"ebur128", "ametadata", "volume", "loudnorm"}, {}};
  ToolListing encoder_listing{{"libmp3lame", "aac", "flac", "pcm_s16le", "libopus"}, {}};

  // What was asked, in order.
  std::vector<SecondPass> passes;
  std::vector<std::string> measured;
  std::vector<std::string> checked;
  // "measure NAME", "write NAME", "opening NAME", in the order they came.
  std::vector<std::string> events;
  int encoder_listings = 0;
  int tag_readings = 0;
  std::vector<double> rate_durations;  // the duration of each file whose rates were asked
  bool written_rates_unread = false;   // a written file's packets cannot be read for rates
  bool input_rates_unread = false;     // nor an input's

  Expected<TracksMeasurement, TracksFailure> measure(const std::string& source, const Targets&,
                                                     const TrackAnalysis&,
                                                     const Progress& progress) override {
    const std::lock_guard guard(lock_);
    measured.push_back(source);
    events.push_back("measure " + source);
    const auto found = inputs.find(source);
    if (found == inputs.end()) {
      return TracksFailure{FatalError::plain("ffmpeg cannot read the input: Invalid data found"),
                           false, InputRecord{}};
    }
    // Halfway, as ffmpeg's stats line would say it.
    const std::optional<double> duration = found->second.input.duration;
    if (progress && duration) progress(*duration / 2, duration);
    return found->second;
  }

  std::optional<Failure> write(const SecondPass& pass, const Progress& progress) override {
    std::optional<Failure> failure;
    if (before_write) failure = before_write(pass);
    if (!failure && progress) progress(pass.seconds > 0 ? pass.seconds / 2.0 : 1.0, {});
    const std::lock_guard guard(lock_);
    passes.push_back(pass);
    events.push_back((pass.seconds > 0 ? "opening " : "write ") + pass.source);
    if (failure) return failure;
    const auto input = inputs.find(pass.source);
    std::vector<std::optional<MeteredTrack>> figures(pass.tracks.size());
    for (std::size_t track = 0; track < pass.tracks.size(); ++track) {
      const PassTrack& written = pass.tracks[track];
      if (!written.source.encode) {
        if (written.source.input == 0) {
          figures[track] = metered_track(input->second.tracks[track].meter);
        } else {
          figures[track] = written_[pass.tries[written.source.input - 1]].figures[track];
        }
        continue;
      }
      const MeteredTrack from = *metered_track(input->second.tracks[track].meter);
      figures[track] = encoded(from, written, static_cast<int>(passes.size()) - 1, pass.targets);
    }
    std::ofstream(std::filesystem::path(pass.into), std::ios::binary) << "fake media\n";
    Written& file = written_[pass.into];
    file.figures = std::move(figures);
    file.duration = pass.seconds > 0 ? pass.seconds : input->second.input.duration.value_or(0);
    for (const PassTrack& written : pass.tracks) {
      const std::uint32_t asked = written.encoding.bit_rate;
      file.rates.push_back(written.source.encode && rate ? rate(asked) : asked);
    }
    return std::nullopt;
  }

  Expected<std::vector<std::optional<MeteredTrack>>, std::string> check(
      const std::string& file, const std::vector<std::size_t>& which, bool) override {
    const std::lock_guard guard(lock_);
    checked.push_back(file);
    const auto found = written_.find(file);
    if (found == written_.end()) return std::string("ffmpeg cannot read it");
    std::vector<std::optional<MeteredTrack>> figures;
    for (std::size_t track : which) figures.push_back(found->second.figures.at(track));
    if (on_check) {
      if (auto failure = on_check(file, figures)) return *failure;
    }
    return figures;
  }

  std::vector<std::pair<std::string, std::uint32_t>> audio_rates(const std::string& file,
                                                                 double duration) override {
    const std::lock_guard guard(lock_);
    rate_durations.push_back(duration);
    std::vector<std::pair<std::string, std::uint32_t>> rates;
    if (const auto written = written_.find(file); written != written_.end()) {
      if (written_rates_unread) return rates;
      for (std::size_t track = 0; track < written->second.rates.size(); ++track) {
        rates.emplace_back("0:" + std::to_string(track), written->second.rates[track]);
      }
    } else if (const auto input = inputs.find(file); input != inputs.end()) {
      if (input_rates_unread) return rates;
      for (const InputStream& stream : input->second.input.audio) {
        rates.emplace_back(stream.index, stream.bit_rate);
      }
    }
    return rates;
  }

  // None where the picture holds `most` bytes or more, as ffmpeg's reader keeps no more.
  std::optional<std::string> picture(const std::string& file, const std::string&,
                                     std::size_t most) override {
    const std::lock_guard guard(lock_);
    const auto found = pictures.find(file);
    if (found == pictures.end() || found->second.size() >= most) return std::nullopt;
    return found->second;
  }

  std::optional<std::string> recorded_settings(const std::string& file) override {
    const std::lock_guard guard(lock_);
    const auto found = recorded.find(file);
    if (found == recorded.end()) return std::nullopt;
    return found->second;
  }

  AlbumTags album_tags(const std::string& file) override {
    const std::lock_guard guard(lock_);
    ++tag_readings;
    const auto found = albums.find(file);
    if (found == albums.end()) return {};
    return found->second;
  }

  ToolListing encoders() override {
    const std::lock_guard guard(lock_);
    ++encoder_listings;
    return encoder_listing;
  }
  ToolListing filters() override { return filter_listing; }
  ToolListing muxers() override { return {}; }

  // The passes that wrote a whole file (not an opening).
  std::vector<SecondPass> full_passes() const {
    std::vector<SecondPass> full;
    for (const SecondPass& pass : passes) {
      if (pass.seconds == 0) full.push_back(pass);
    }
    return full;
  }

 private:
  MeteredTrack encoded(const MeteredTrack& from, const PassTrack& track, int pass,
                       const Targets& targets) const {
    if (encoder) return encoder(from, track, pass);
    const double lossy = track.encoding.lossless ? 0 : 1;
    MeteredTrack output = from;
    // loudnorm's dynamic mode lands at I, then the gain after it.
    const double level = track.decision.mode == TrackMode::Dynamic
                             ? static_cast<double>(targets.i) + track.decision.gain_db
                             : from.i + track.decision.gain_db;
    const double moved = level - from.i;
    output.i = level + lossy * level_drift;
    output.tp = from.tp + moved + lossy * peak_drift;
    output.shown_tp = from.shown_tp + moved + lossy * peak_drift;
    output.max_short_term = from.max_short_term + moved + lossy * level_drift;
    return output;
  }

  struct Written {
    std::vector<std::optional<MeteredTrack>> figures;
    double duration = 0;
    std::vector<std::uint32_t> rates;
  };
  std::mutex lock_;
  std::map<std::string, Written> written_;
};

}  // namespace gainscout::testing
