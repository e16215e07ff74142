/*
 * Decides, before anything is written, what becomes of each audio track of a measured file.
 * plan_tracks joins the settings, the figures and the optional album gain into one plan per track,
 * in track order, with warnings where a chosen track is treated otherwise than asked.
 * already_within and first_try then read those plans, the one to see whether writing is needed,
 * the other to lay out the first file written. The plans hold pointers into the measurement, so it
 * must outlive them.
 */
#include "folder/track_plans.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/quoted_text.hpp"

namespace gainscout {

std::string track_label(std::size_t track, const InputStream& stream) {
  std::string label = "track " + std::to_string(track);
  std::string about = stream.language;
  if (!stream.title.empty()) about += (about.empty() ? "" : ", ") + shown_name(stream.title);
  if (!about.empty()) label += " (" + about + ")";
  return label;
}

bool needs_encoders(const FolderSettings& settings, const TracksMeasurement& measurement,
                    const ContainerKind& kind) {
  // Stops at the first chosen track that could need the list. Loudness is not looked at, so a
  // track that is later copied for lack of it counts too.
  for (std::size_t track = 0; track < measurement.input.audio.size(); ++track) {
    const InputStream& stream = measurement.input.audio[track];
    if (selected(settings, track, stream.language) && needs_encoder_list(kind, stream)) {
      return true;
    }
  }
  return false;
}

TrackPlans plan_tracks(const FolderSettings& settings, const TracksMeasurement& measurement,
                       const ContainerKind& kind, const std::optional<AlbumGain>& album,
                       const InputFacts& facts, const EncoderList* encoders) {
  TrackPlans result;
  const auto warn = [&result](std::string text, std::string about) {
    result.warnings.push_back(Warning{std::move(about), std::move(text)});
  };
  const bool several = measurement.input.audio.size() > 1;
  for (std::size_t track = 0; track < measurement.input.audio.size(); ++track) {
    const InputStream& stream = measurement.input.audio[track];
    // Both lists share one index, so the measurement needs an entry for each audio stream.
    const TrackMeasurement& measured = measurement.tracks[track];
    TrackPlan plan;
    plan.stream = &stream;
    plan.measurement = &measured;
    plan.input = metered_track(measured.meter);
    // Left empty for a single track, which makes its warnings about the file.
    const std::string about = several ? track_label(track, stream) : std::string();
    std::optional<TrackDecision> decision;
    plan.targets = settings.targets;
    if (album && plan.input && std::isfinite(plan.input->i)) {
      // One gain for every track of the album; each is judged at the level it brings it to.
      decision = TrackDecision{TrackMode::Linear, album->gain_db, album->held_by_peak, 0, true};
      plan.targets.i = static_cast<float>(plan.input->i + album->gain_db);
    } else if (plan.input && !album) {
      decision = decide_track(settings.targets, *plan.input, settings.dynamic);
      if (decision && settings.short_term_limit) {
        decision = held_to_short_term(settings.targets, *plan.input, *decision,
                                      *settings.short_term_limit);
      }
    }
    if (decision && decision->mode == TrackMode::Dynamic && !measured.loudness) {
      // loudnorm's dynamic mode needs loudnorm's own values of the track.
      warn(measured.failure + "; it is normalized linearly", about);
      decision = decide_track(settings.targets, *plan.input, false);
    }
    // Tested before the missing decision, so a track that was not chosen is copied without a
    // warning about its loudness.
    if (!selected(settings, track, stream.language)) {
      plan.action = TrackAction::Copy;
    } else if (!decision) {
      plan.action = TrackAction::Copy;
      warn((plan.input ? std::string("it has no loudness to normalize (silence, or nothing "
                                     "above the meter's gate)")
                       : std::string("the meter gave no figures for it")) +
               "; it is copied unchanged",
           about);
    } else {
      plan.action = TrackAction::Normalize;
      plan.decision = *decision;
      plan.best = *decision;
      if (decision->mode == TrackMode::Dynamic) {
        plan.linear = decide_track(settings.targets, *plan.input, false);
        // decide_track is not given the short-term limit, so it is carried over here for the later
        // comparison of this gain with the dynamic tries.
        if (plan.linear) plan.linear->short_term_limit = decision->short_term_limit;
      }
      std::span<const std::string> names;
      if (needs_encoder_list(kind, stream) && encoders != nullptr) {
        names = encoders->names;
        if (!encoders->failure.empty()) {
          warn("this ffmpeg's encoders could not be listed (" + encoders->failure +
                   "), so ffmpeg chooses the encoder",
               {});
        }
      }
      plan.encoding = choose_encoding(kind, stream, measurement.input, names);
      // A rate of 0 means no resampling; from 44100 to 48000 the text reads "from 44.1 kHz to 48
      // kHz".
      if (plan.encoding.sample_rate != 0) {
        char rates[96];
        std::snprintf(rates, sizeof rates,
                      "it is resampled from %g kHz to %g kHz, a rate that Opus takes",
                      stream.sample_rate / 1000.0, plan.encoding.sample_rate / 1000.0);
        warn(rates, about);
      }
      // A VBR MP3 stays VBR, at LAME's quality where the file says it, else at V2, LAME's
      // standard.
      if (facts.mp3 && facts.mp3->vbr && plan.encoding.keeps_codec &&
          plan.encoding.encoder == "libmp3lame") {
        plan.encoding.vbr_quality = facts.mp3->vbr_quality.value_or(2);
        // With no bit rate set, the test below leaves input_rate at 0, so a VBR track never has
        // its rate corrected.
        plan.encoding.bit_rate = 0;
      }
      // Dynamic tracks are checked even when lossless, since their result cannot be predicted from
      // one gain.
      plan.checked =
          settings.check && (decision->mode == TrackMode::Dynamic || !plan.encoding.lossless);
      if (plan.checked && plan.encoding.keeps_codec && plan.encoding.bit_rate > 0 &&
          lands_by_content(stream.codec_name()) && track < facts.rates.size()) {
        plan.input_rate = facts.rates[track];
      }
    }
    result.tracks.push_back(std::move(plan));
  }
  return result;
}

bool already_within(const FolderSettings& settings, std::span<const TrackPlan> plans) {
  if (!settings.skip_within) return false;
  bool any = false;
  for (const TrackPlan& plan : plans) {
    if (plan.action != TrackAction::Normalize) continue;
    // Written as a negated comparison so that a NaN peak also fails. One track that fails is
    // enough to have the file written.
    if (!plan.input || !(plan.input->shown_tp <= static_cast<double>(plan.targets.tp) + 1e-9)) {
      return false;
    }
    // Within the bound of I, or of where one gain held by the true peak would bring it.
    const bool near_i = std::abs(plan.input->i - static_cast<double>(plan.targets.i)) <=
                        *settings.skip_within + 1e-9;
    const bool near_held = plan.decision.mode == TrackMode::Linear && plan.decision.held_by_peak &&
                           std::abs(plan.decision.gain_db) <= *settings.skip_within + 1e-9;
    if (!near_i && !near_held) return false;
    any = true;
  }
  // False when no track is to be normalized, so a file of copies alone does not count as within.
  return any;
}

std::optional<std::string> none_chosen(const FolderSettings& settings, const InputRecord& input) {
  if (settings.audio.empty()) return std::nullopt;
  std::string tracks;
  for (std::size_t track = 0; track < input.audio.size(); ++track) {
    if (selected(settings, track, input.audio[track].language)) return std::nullopt;
    tracks += (track == 0 ? "" : ", ") + track_label(track, input.audio[track]);
  }
  std::string choices;
  for (const std::string& choice : settings.audio) {
    choices += (choices.empty() ? "" : ",") + choice;
  }
  return "-a " + choices + " chooses none of its audio tracks: " + tracks;
}

std::vector<TrackSource> first_try(std::span<const TrackPlan> plans) {
  // Sources start as copies from input 0, the file itself, which is what the tracks not encoded
  // keep.
  std::vector<TrackSource> sources(plans.size());
  for (std::size_t track = 0; track < plans.size(); ++track) {
    sources[track].encode = plans[track].action == TrackAction::Normalize;
  }
  return sources;
}

}  // namespace gainscout
