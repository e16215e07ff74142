#include "folder/second_pass_arguments.hpp"

#include <algorithm>

#include "folder/settings_record.hpp"
#include "report/second_pass.hpp"

namespace gainscout {

std::string volume_filter(double gain_db) {
  std::string filter = "volume=";
  format_binary64(rounded_gain(gain_db), filter);
  return filter + "dB";
}

bool holds_cover_as_tag(const ContainerKind& kind) {
  return kind.muxer == "ogg" || kind.muxer == "opus";
}

namespace {

// Whether a pass keeps the input's timestamps as they are: into Matroska or WebM, but for a
// track's opening alone, which no other try copies from.
bool keeps_timestamps(const SecondPass& pass) {
  return (pass.kind->muxer == "matroska" || pass.kind->muxer == "webm") && pass.seconds == 0;
}

}  // namespace

std::vector<std::string> second_pass_arguments(const SecondPass& pass) {
  const ContainerKind& kind = *pass.kind;
  std::vector<std::string> arguments{"-nostdin", "-hide_banner", "-loglevel",
                                     "error",    "-stats",       "-y"};
  if (keeps_timestamps(pass)) arguments.emplace_back("-copyts");
  arguments.insert(arguments.end(), {"-i", pass.source});
  const auto add = [&arguments](std::initializer_list<std::string> words) {
    arguments.insert(arguments.end(), words);
  };
  // Only the tries that a track is copied from are read.
  std::vector<std::size_t> input_of(pass.tries.size() + 1, 0);
  std::size_t inputs = 1;
  for (const PassTrack& track : pass.tracks) {
    const std::size_t from = track.source.input;
    if (from == 0 || input_of[from] != 0) continue;
    input_of[from] = inputs++;
    add({"-i", pass.tries[from - 1]});
  }
  std::size_t cover_input = 0;
  if (!pass.cover.empty()) {
    cover_input = inputs++;
    add({"-f", "ffmetadata", "-i", pass.cover});
  }
  if (kind.takes_video) add({"-map", "0:v?"});
  for (std::size_t track = 0; track < pass.tracks.size(); ++track) {
    add({"-map", std::to_string(input_of[pass.tracks[track].source.input]) +
                     ":a:" + std::to_string(track)});
  }
  if (kind.takes_other) add({"-map", "0:s?", "-map", "0:t?"});
  add({"-c", "copy"});
  // Matroska's muxer moves every stream by what an encoder's priming put before zero (AAC's
  // 1024 samples), and ffmpeg moves each input to start at zero: a track copied from a try
  // would come late by that against one taken from the input, once more at each try. Its
  // tries and outputs keep every timestamp as the input has it.
  if (keeps_timestamps(pass)) add({"-avoid_negative_ts", "disabled"});
  // The input's tags first; the cover's tag is added where the input has none of its name.
  if (cover_input != 0) add({"-map_metadata", "0", "-map_metadata", std::to_string(cover_input)});
  // Every stream keeps its input's dispositions: ffmpeg 5 and later make the first subtitle
  // (or other stream of a kind) default where none is, unless one disposition is given.
  if (!pass.tracks.empty()) {
    const std::string& first = pass.tracks.front().disposition;
    add({"-disposition:a:0", first.empty() ? std::string("0") : first});
  }
  for (std::size_t track = 0; track < pass.tracks.size(); ++track) {
    const PassTrack& written = pass.tracks[track];
    if (!written.source.encode) continue;
    const std::string at = ":a:" + std::to_string(track);
    for (std::string& word : written.encoding.arguments(at)) arguments.push_back(std::move(word));
    if (written.decision.mode == TrackMode::Linear) {
      add({"-filter" + at, volume_filter(written.decision.gain_db)});
    } else {
      Targets targets = pass.targets;
      if (written.decision.range_lu != 0) {
        targets.lra = static_cast<float>(written.decision.range_lu);
      }
      if (written.decision.ceiling_db != 0) {
        targets.tp = static_cast<float>(written.decision.ceiling_db);
      }
      std::string filter = compose_loudnorm_filter(targets, written.loudness.value_or(Loudness{}));
      if (pass.dual_mono) filter += ":dual_mono=true";
      // The gain after loudnorm, which a check corrects: it moves the level and the peak
      // that the encoder made of loudnorm's output alike, where loudnorm's own targets are
      // answered unevenly by its limiter and undone in part by the resampling back.
      if (written.decision.gain_db != 0) {
        filter += ',';
        filter += volume_filter(written.decision.gain_db);
      }
      add({"-filter" + at, filter});
    }
    if (written.sample_rate > 0) add({"-ar" + at, std::to_string(written.sample_rate)});
  }
  for (std::string_view tag : gain_tags()) {
    add({"-metadata", std::string(tag) + "=", "-metadata:s:a", std::string(tag) + "="});
  }
  if (pass.mp3) {
    // The tags as the input had them: ID3v2.2, which ffmpeg does not write, as 2.3.
    if (pass.mp3->id3v2_version != 0) {
      add({"-id3v2_version", std::to_string(std::max(pass.mp3->id3v2_version, 3))});
    }
    if (pass.mp3->id3v1) add({"-write_id3v1", "1"});
  }
  if (kind.takes_any_tag) {
    // AIFF takes tags in an ID3 chunk, which ffmpeg writes when asked.
    if (kind.extension.starts_with("aif")) add({"-write_id3v2", "1"});
    add({"-metadata", std::string(settings_tag) + "=" + pass.record});
  }
  if (pass.seconds > 0) add({"-t", std::to_string(pass.seconds)});
  arguments.push_back(pass.into);
  return arguments;
}

}  // namespace gainscout
