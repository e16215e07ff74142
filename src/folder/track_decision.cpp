#include "folder/track_decision.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "report/loudnorm_ranges.hpp"

namespace gainscout {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The meter's absolute gate: it prints this I when no block was above it.
constexpr double meter_floor = -70;
// The tolerances of a landing: the level within 0.5 LU of I, the true peak at most TP as the
// meter shows it, in tenths; a peak 0.1 dB over TP (a tenth's step) is what a correction's
// other choices are weighed against. A next try aims its peak this far below TP, into the middle of
// what lands: a lossy encoder's peak moves some tenths of a dB more or less than the gain.
constexpr double level_tolerance = 0.5;
constexpr double peak_tolerance = 0.1;
constexpr double album_tolerance = 0.2;
constexpr double peak_aim = 0.2;

double decibels(double linear) { return 20 * std::log10(linear); }

// "-16.0", "-0.5": a figure in tenths, as the meter shows it.
std::string tenths(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A true peak at most TP as the meter shows it, in tenths: the figure that a track's line
// gives and a check judges. (TP may come as a float: a thousandth's room for its rounding.)
bool peak_within(double shown_tp, double tp) {
  return std::strtod(tenths(shown_tp).c_str(), nullptr) <= tp + 0.0005;
}

}  // namespace

std::optional<MeteredTrack> metered_track(const TrackMeter& meter) {
  if (!meter.i && !meter.true_peak && !meter.summary_peak_db) return std::nullopt;
  MeteredTrack track;
  track.i = meter.i && std::isfinite(*meter.i) && *meter.i > meter_floor ? *meter.i : -infinity;
  track.lra = meter.lra && std::isfinite(*meter.lra) ? *meter.lra : 0;
  // Before 3 s are filled the meter prints -120.7 for the window.
  if (meter.max_short_term && *meter.max_short_term > meter_floor) {
    track.max_short_term = *meter.max_short_term;
  }
  // The summary's tenth: the peak of every sample lies within 0.05 dB of it.
  const std::optional<double> summary_bound =
      meter.summary_peak_db ? std::optional<double>(*meter.summary_peak_db + 0.05) : std::nullopt;
  std::optional<double> block_bound;
  if (meter.true_peak && *meter.true_peak >= 0) {
    // Printed in thousandths: the value is at most half of one above what was printed.
    block_bound = decibels(*meter.true_peak + 0.0005);
  }
  if (block_bound && summary_bound) {
    // The last block's value misses the samples after it; where the summary shows a higher
    // peak than it can hold, those samples hold the peak and only the summary bounds it.
    const bool whole = *block_bound >= *meter.summary_peak_db - 0.05;
    const bool finer = whole && *block_bound < *summary_bound;
    track.tp = finer ? *block_bound : *summary_bound;
    track.shown_tp = *meter.summary_peak_db;
  } else if (block_bound) {
    track.tp = *block_bound;
    track.shown_tp = decibels(*meter.true_peak);
  } else if (summary_bound) {
    track.tp = *summary_bound;
    track.shown_tp = *meter.summary_peak_db;
  } else {
    return std::nullopt;
  }
  if (std::isnan(track.tp)) return std::nullopt;
  return track;
}

double pooled_loudness(std::span<const std::vector<double>* const> tracks) {
  // Powers relative to that of 0 LUFS; the meter's -0.691 is already in each block's figure.
  const auto power = [](double lufs) { return std::pow(10.0, lufs / 10); };
  double sum = 0;
  std::size_t count = 0;
  for (const std::vector<double>* blocks : tracks) {
    for (double block : *blocks) sum += power(block);
    count += blocks->size();
  }
  if (count == 0) return -std::numeric_limits<double>::infinity();
  const double relative_gate = 10 * std::log10(sum / static_cast<double>(count)) - 10;
  double gated = 0;
  std::size_t passed = 0;
  for (const std::vector<double>* blocks : tracks) {
    for (double block : *blocks) {
      if (block < relative_gate) continue;
      gated += power(block);
      ++passed;
    }
  }
  return 10 * std::log10(gated / static_cast<double>(passed));
}

std::optional<AlbumGain> album_gain(const Targets& targets, double loudness, double highest_tp) {
  if (!std::isfinite(loudness) || !std::isfinite(highest_tp)) return std::nullopt;
  const double wanted = static_cast<double>(targets.i) - loudness;
  const double allowed = static_cast<double>(targets.tp) - highest_tp;
  return AlbumGain{loudness, rounded_gain(std::min(wanted, allowed)), allowed < wanted};
}

namespace {

// "-23", "0.5": a standard's value.
std::string standard_value(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::vector<std::string> standard_misses(const DeliveryStandard& standard,
                                         const MeteredTrack& track) {
  // The figures come in thousandths: a hair's width over a bound is not over it.
  constexpr double hair = 1e-9;
  std::vector<std::string> misses;
  if (!std::isfinite(track.i) || std::abs(track.i - standard.i) > standard.tolerance + hair) {
    misses.push_back("I " + (std::isfinite(track.i) ? tenths(track.i) : std::string("-inf")) +
                     " LUFS, not within " + standard_value(standard.tolerance) + " LU of " +
                     standard_value(standard.i));
  }
  if (!peak_within(track.shown_tp, standard.tp)) {
    misses.push_back("TP " + tenths(track.shown_tp) + " dBTP, above " +
                     standard_value(standard.tp));
  }
  if (standard.max_short_term && track.max_short_term > *standard.max_short_term + hair) {
    misses.push_back("short-term " + tenths(track.max_short_term) + " LUFS, above " +
                     standard_value(*standard.max_short_term));
  }
  return misses;
}

std::optional<TrackDecision> decide_track(const Targets& targets, const MeteredTrack& input,
                                          bool dynamic) {
  if (!std::isfinite(input.i) || !std::isfinite(input.tp) || std::isnan(input.lra)) {
    return std::nullopt;
  }
  const double wanted = static_cast<double>(targets.i) - input.i;
  const double allowed = static_cast<double>(targets.tp) - input.tp;
  TrackDecision decision;
  if (dynamic &&
      (wanted - allowed > level_tolerance || input.lra > static_cast<double>(targets.lra))) {
    decision.mode = TrackMode::Dynamic;
    return decision;
  }
  decision.held_by_peak = allowed < wanted;
  decision.gain_db = rounded_gain(std::min(wanted, allowed));
  return decision;
}

DynamicCauses dynamic_causes(const Targets& targets, const MeteredTrack& input,
                             double short_term_limit) {
  DynamicCauses causes;
  const double wanted = static_cast<double>(targets.i) - input.i;
  const double allowed = static_cast<double>(targets.tp) - input.tp;
  if (wanted - allowed > level_tolerance) causes.held_lu = wanted - allowed;
  causes.range = input.lra > static_cast<double>(targets.lra);
  if (const auto linear = decide_track(targets, input, false)) {
    causes.short_term = predicted_output(input, *linear).max_short_term > short_term_limit;
  }
  return causes;
}

MeteredTrack predicted_output(const MeteredTrack& input, const TrackDecision& decision) {
  return MeteredTrack{input.i + decision.gain_db, input.tp + decision.gain_db, input.lra,
                      input.shown_tp + decision.gain_db, input.max_short_term + decision.gain_db};
}

Landing judge_landing(const Targets& targets, const TrackDecision& decision,
                      const MeteredTrack& output) {
  const auto i = static_cast<double>(targets.i);
  const auto tp = static_cast<double>(targets.tp);
  if (!std::isfinite(output.i) || std::isnan(output.tp)) return Landing::OffTarget;
  // The figures come in thousandths: a hair's width over a bound is not over it.
  constexpr double hair = 1e-9;
  if (!peak_within(output.shown_tp, tp)) return Landing::OffTarget;
  if (output.max_short_term > decision.short_term_limit + hair) return Landing::OffTarget;
  const double tolerance = decision.of_album ? album_tolerance : level_tolerance;
  if (std::abs(output.i - i) <= tolerance + hair) return Landing::OnTarget;
  // A track of an album is held only where a correction has brought its peak up to where a
  // correction aims it, 0.2 dB under TP.
  const double held_within = decision.of_album ? peak_aim + peak_tolerance : level_tolerance;
  if (decision.mode == TrackMode::Linear && output.i < i && output.tp >= tp - held_within - hair) {
    return Landing::HeldByPeak;
  }
  return Landing::OffTarget;
}

TrackDecision held_to_short_term(const Targets& targets, const MeteredTrack& input,
                                 TrackDecision linear, double limit) {
  linear.short_term_limit = limit;
  if (!std::isfinite(limit) || linear.mode != TrackMode::Linear ||
      predicted_output(input, linear).max_short_term <= limit) {
    return linear;
  }
  TrackDecision dynamic;
  dynamic.mode = TrackMode::Dynamic;
  dynamic.short_term_limit = limit;
  const double room = limit - static_cast<double>(targets.i);
  dynamic.range_lu = std::clamp(std::floor(2 * room * 10) / 10, lra_range.min,
                                std::min(static_cast<double>(targets.lra), lra_range.max));
  return dynamic;
}

std::optional<TrackDecision> corrected(const Targets& targets, const TrackDecision& decision,
                                       const MeteredTrack& output) {
  if (!std::isfinite(output.i) || !std::isfinite(output.tp)) return std::nullopt;
  const auto i = static_cast<double>(targets.i);
  const double aim = static_cast<double>(targets.tp) - peak_aim;
  TrackDecision next = decision;
  double level = output.i;
  double peak = output.tp;
  if (decision.mode == TrackMode::Dynamic) {
    const double ceiling =
        decision.ceiling_db != 0 ? decision.ceiling_db : static_cast<double>(targets.tp);
    // How much more the crest is than the room between I and the peak's aim.
    const double crest_excess = (peak - level) - (aim - i);
    if (crest_excess > peak_tolerance && ceiling > tp_range.min) {
      constexpr double crest_per_ceiling = 0.3;  // the crest narrows 0.3 dB a dB of ceiling
      constexpr double level_per_ceiling = 0.7;
      const double lowered = std::min(crest_excess / crest_per_ceiling, ceiling - tp_range.min);
      next.ceiling_db = std::round((ceiling - lowered) * 100) / 100;
      peak -= ceiling - next.ceiling_db;
      level -= (ceiling - next.ceiling_db) * level_per_ceiling;
    }
  }
  // A short-term loudness above the limit narrows loudnorm's range by twice the excess, and
  // the level waits for the next try's figures.
  const double excess = output.max_short_term - decision.short_term_limit;
  if (decision.mode == TrackMode::Dynamic && excess > 0) {
    const double range =
        decision.range_lu != 0 ? decision.range_lu : static_cast<double>(targets.lra);
    next.range_lu = std::max(lra_range.min, std::round((range - 2 * excess - 0.5) * 10) / 10);
    if (next.range_lu >= range) return std::nullopt;
    return next;
  }
  const double shift = std::min(i - level, aim - peak);
  next.gain_db = rounded_gain(decision.gain_db + shift);
  if (std::abs(next.gain_db - decision.gain_db) < 0.005 && next.ceiling_db == decision.ceiling_db) {
    return std::nullopt;
  }
  return next;
}

TrackDecision foreseen(const Targets& targets, const MeteredTrack& input,
                       const TrackDecision& decision, double level_drift, double peak_drift) {
  MeteredTrack output = predicted_output(input, decision);
  output.i += level_drift;
  output.tp += peak_drift;
  output.shown_tp += peak_drift;
  if (judge_landing(targets, decision, output) != Landing::OffTarget) return decision;
  return corrected(targets, decision, output).value_or(decision);
}

std::optional<double> gain_between(double best_gain_db, double worse_gain_db) {
  if (!std::isfinite(best_gain_db) || !std::isfinite(worse_gain_db)) return std::nullopt;
  // Rounded toward the best, so that a step of two hundredths still moves.
  const double middle = (best_gain_db + worse_gain_db) / 2;
  const double gain = worse_gain_db > best_gain_db ? rounded_gain(middle) : -rounded_gain(-middle);
  if (std::abs(gain - worse_gain_db) < 0.005 || std::abs(gain - best_gain_db) < 0.005) {
    return std::nullopt;
  }
  return gain;
}

std::optional<double> gain_across(double i, double gain_a, double level_a, double gain_b,
                                  double level_b) {
  for (double value : {i, gain_a, level_a, gain_b, level_b}) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  if ((level_a - i) * (level_b - i) >= 0) return std::nullopt;
  const double gain =
      std::round((gain_a + (i - level_a) * (gain_b - gain_a) / (level_b - level_a)) * 100) / 100;
  if (gain <= std::min(gain_a, gain_b) + 0.005 || gain >= std::max(gain_a, gain_b) - 0.005) {
    return std::nullopt;
  }
  return gain;
}

bool lands_better(const Targets& targets, const TrackDecision& decision,
                  const MeteredTrack& candidate, const MeteredTrack& best) {
  if (!std::isfinite(candidate.i) || std::isnan(candidate.tp)) return false;
  if (!std::isfinite(best.i) || std::isnan(best.tp)) return true;
  const bool candidate_off = judge_landing(targets, decision, candidate) == Landing::OffTarget;
  const bool best_off = judge_landing(targets, decision, best) == Landing::OffTarget;
  if (candidate_off != best_off) return !candidate_off;
  const auto tp = static_cast<double>(targets.tp);
  const double candidate_excess = std::max(0.0, candidate.shown_tp - tp);
  const double best_excess = std::max(0.0, best.shown_tp - tp);
  if (std::abs(candidate_excess - best_excess) > 0.005) return candidate_excess < best_excess;
  const auto i = static_cast<double>(targets.i);
  return std::abs(candidate.i - i) < std::abs(best.i - i);
}

bool linear_lands_better(const Targets& targets, double short_term_limit,
                         const MeteredTrack& linear, const MeteredTrack& dynamic) {
  if (!std::isfinite(linear.i) || std::isnan(linear.tp)) return false;
  if (!std::isfinite(dynamic.i) || std::isnan(dynamic.tp)) return true;
  constexpr double hair = 1e-9;
  const auto within = [&](const MeteredTrack& track) {
    return peak_within(track.shown_tp, static_cast<double>(targets.tp)) &&
           !(track.max_short_term > short_term_limit + hair);
  };
  if (within(linear) != within(dynamic)) return within(linear);
  const auto i = static_cast<double>(targets.i);
  return std::abs(linear.i - i) < std::abs(dynamic.i - i);
}

FileVerdict file_verdict(std::span<const Landing> landings) {
  const bool off = std::any_of(landings.begin(), landings.end(),
                               [](Landing landing) { return landing == Landing::OffTarget; });
  return off ? FileVerdict::OffTarget : FileVerdict::Done;
}

}  // namespace gainscout
