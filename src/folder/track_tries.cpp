#include "folder/track_tries.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace gainscout {

void predict_unchecked(std::span<TrackPlan> plans) {
  for (TrackPlan& plan : plans) {
    if (plan.action == TrackAction::Normalize && !plan.checked &&
        plan.decision.mode == TrackMode::Linear && plan.encoding.lossless) {
      plan.output = predicted_output(*plan.input, plan.decision);
      plan.landing = judge_landing(plan.targets, plan.decision, *plan.output);
    }
  }
}

std::vector<std::size_t> checked_tracks(std::span<const TrackPlan> plans,
                                        std::span<const TrackSource> sources) {
  std::vector<std::size_t> which;
  for (std::size_t track = 0; track < plans.size(); ++track) {
    if (sources[track].encode && plans[track].checked) which.push_back(track);
  }
  return which;
}

bool wants_rates(std::span<const TrackPlan> plans) {
  return std::any_of(plans.begin(), plans.end(), [](const TrackPlan& plan) {
    return plan.input_rate > 0 && (!plan.rate_corrected || plan.rate_pending);
  });
}

namespace {

// A dynamic track whose tries end off target, where its one gain would land better: it is
// written at that gain next, once.
bool falls_back_to_linear(TrackPlan& plan) {
  if (plan.decision.mode != TrackMode::Dynamic || !plan.linear || plan.dynamic_best ||
      plan.landing != Landing::OffTarget || !plan.output || !plan.input) {
    return false;
  }
  const MeteredTrack linear = predicted_output(*plan.input, *plan.linear);
  if (!linear_lands_better(plan.targets, plan.linear->short_term_limit, linear, *plan.output)) {
    return false;
  }
  plan.dynamic_best = plan.output;
  plan.decision = *plan.linear;
  return true;
}

// Judges one track's try: whether the track is written again.
bool take_try(TrackPlan& plan, const MeteredTrack& measured, std::uint32_t rate, int attempt,
              std::size_t written) {
  bool better = !plan.output || lands_better(plan.targets, plan.decision, measured, *plan.output);
  // A try at a corrected rate is kept unless it landed off target where the other did not.
  if (plan.rate_pending) {
    better = better || judge_landing(plan.targets, plan.decision, measured) != Landing::OffTarget ||
             plan.landing == Landing::OffTarget;
    plan.rate_pending = false;
  }
  bool retry = false;
  // An encoder that landed more than a fifth above the input's rate, or below it, is asked
  // once more for what lands there.
  if (plan.input_rate > 0 && rate > 0 && !plan.rate_corrected &&
      (rate * 100 < plan.input_rate * 97 || rate * 5 > plan.input_rate * 6)) {
    // At most half as much again, or a third less: more than an encoder takes fails it.
    const double factor = std::clamp(static_cast<double>(plan.input_rate) / rate, 2.0 / 3.0, 1.5);
    plan.encoding.bit_rate = std::max<std::uint32_t>(
        6, static_cast<std::uint32_t>(std::lround(plan.encoding.bit_rate * factor)));
    plan.rate_corrected = true;
    plan.rate_pending = true;
    retry = true;
  }
  // The best try before this one, which a better one may have landed across I from.
  const std::optional<MeteredTrack> former = plan.output;
  const double former_gain = plan.best.gain_db;
  if (better) {
    plan.output = measured;
    plan.landing = judge_landing(plan.targets, plan.decision, measured);
    plan.best = plan.decision;
    plan.best_try = written;
  }
  if (plan.landing != Landing::OffTarget || attempt >= max_corrections) {
    // Written again at the corrected rate alone.
    if (retry) plan.decision = plan.best;
    return retry || falls_back_to_linear(plan);
  }
  // From the best try; after one that came out worse, halfway back toward the best.
  std::optional<TrackDecision> next;
  if (better) {
    next = corrected(plan.targets, plan.decision, *plan.output);
    // Across I from the former best: between the two, where that is the shorter step.
    const auto across = next && former && plan.decision.mode == TrackMode::Linear
                            ? gain_across(static_cast<double>(plan.targets.i), former_gain,
                                          former->i, plan.decision.gain_db, plan.output->i)
                            : std::nullopt;
    const double step = next ? next->gain_db - plan.decision.gain_db : 0;
    if (across && (*across - plan.decision.gain_db) * step > 0 &&
        std::abs(*across - plan.decision.gain_db) < std::abs(step)) {
      next->gain_db = *across;
    }
  } else if (const auto gain = gain_between(plan.best.gain_db, plan.decision.gain_db);
             gain && plan.decision.ceiling_db == plan.best.ceiling_db) {
    next = plan.best;
    next->gain_db = *gain;
  }
  if (!next) return retry || falls_back_to_linear(plan);
  plan.decision = *next;
  ++plan.retries;
  return true;
}

}  // namespace

std::optional<std::vector<TrackSource>> next_try(
    std::span<TrackPlan> plans, std::span<const std::size_t> which,
    std::span<const std::optional<MeteredTrack>> figures, std::span<const std::uint32_t> rates,
    int attempt, std::size_t written) {
  std::vector<bool> retried(plans.size(), false);
  for (std::size_t at = 0; at < which.size(); ++at) {
    const std::size_t track = which[at];
    // A track that the meter gave nothing for is as far off as a track can be.
    const MeteredTrack measured =
        (at < figures.size() ? figures[at] : std::nullopt)
            .value_or(MeteredTrack{-std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN(), 0,
                                   std::numeric_limits<double>::quiet_NaN()});
    const std::uint32_t rate = track < rates.size() ? rates[track] : 0;
    retried[track] = take_try(plans[track], measured, rate, attempt, written);
  }
  if (std::none_of(retried.begin(), retried.end(), [](bool retry) { return retry; })) {
    return std::nullopt;
  }
  std::vector<TrackSource> sources(plans.size());
  for (std::size_t track = 0; track < plans.size(); ++track) {
    const TrackPlan& plan = plans[track];
    if (plan.action != TrackAction::Normalize) continue;
    if (retried[track]) {
      sources[track].encode = true;
    } else {
      sources[track].input = plan.best_try + 1;
    }
  }
  return sources;
}

void copied_into(std::span<TrackPlan> plans, std::span<const TrackSource> sources,
                 std::size_t written) {
  for (std::size_t track = 0; track < plans.size(); ++track) {
    if (plans[track].action == TrackAction::Normalize && !sources[track].encode) {
      plans[track].best_try = written;
    }
  }
}

bool rate_pending(std::span<const TrackPlan> plans) {
  return std::any_of(plans.begin(), plans.end(),
                     [](const TrackPlan& plan) { return plan.rate_pending; });
}

std::vector<Warning> refuse_rates(std::span<TrackPlan> plans) {
  std::vector<Warning> warnings;
  for (std::size_t track = 0; track < plans.size(); ++track) {
    TrackPlan& plan = plans[track];
    if (!plan.rate_pending) continue;
    warnings.push_back(Warning{plans.size() > 1 ? track_label(track, *plan.stream) : std::string(),
                               "the encoder did not take " +
                                   std::to_string(plan.encoding.bit_rate) +
                                   " kb/s, so the track is kept as it was first written"});
    plan.rate_pending = false;
  }
  return warnings;
}

std::vector<Warning> linear_fallbacks(std::span<const TrackPlan> plans) {
  std::vector<Warning> warnings;
  for (std::size_t track = 0; track < plans.size(); ++track) {
    const TrackPlan& plan = plans[track];
    if (!plan.dynamic_best || plan.best.mode != TrackMode::Linear) continue;
    const MeteredTrack& dynamic = *plan.dynamic_best;
    char figures[96];
    std::snprintf(figures, sizeof figures, "I %.1f LUFS, TP %.1f dBTP", dynamic.i,
                  dynamic.shown_tp);
    char bound[48];
    const bool over = dynamic.tp > static_cast<double>(plan.targets.tp) + 0.1 + 1e-9;
    std::snprintf(bound, sizeof bound, over ? "above TP %g" : "further from I %g than one gain",
                  static_cast<double>(over ? plan.targets.tp : plan.targets.i));
    warnings.push_back(Warning{plans.size() > 1 ? track_label(track, *plan.stream) : std::string(),
                               std::string("loudnorm's dynamic mode landed it at ") + figures +
                                   ", " + bound + ", so it is written linearly"});
  }
  return warnings;
}

std::optional<std::vector<TrackSource>> gathering_try(std::span<const TrackPlan> plans,
                                                      std::size_t tries) {
  const bool last_holds_all = std::all_of(plans.begin(), plans.end(), [&](const TrackPlan& plan) {
    return plan.action != TrackAction::Normalize || plan.best_try + 1 == tries;
  });
  if (last_holds_all) return std::nullopt;
  std::vector<TrackSource> sources(plans.size());
  for (std::size_t track = 0; track < plans.size(); ++track) {
    if (plans[track].action == TrackAction::Normalize) {
      sources[track].input = plans[track].best_try + 1;
    }
  }
  return sources;
}

}  // namespace gainscout
