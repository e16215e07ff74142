#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "folder/track_plans.hpp"

namespace gainscout {

// The correction loop of a file's second pass, as plain functions over its track plans: which
// tracks a check measures, what each try's figures make of a track (its best try so far, a
// corrected gain or bit rate for the next), and which tries hold each track's best. Nothing
// here runs ffmpeg or touches a file.

// How often a track that missed its targets is written again.
inline constexpr int max_corrections = 2;
// The most files a second pass writes: the first try, the corrections, a dynamic track's try
// at one gain, and the one that gathers each track's best.
inline constexpr std::size_t max_tries = 1 + max_corrections + 1 + 1;

// The figures of a lossless linear track that no check measures: what the gain makes of the
// input, to the sample. Unchecked lossy outputs (--no-check) are not known.
void predict_unchecked(std::span<TrackPlan> plans);

// The tracks that a check measures of a try written from `sources`: those it encoded.
std::vector<std::size_t> checked_tracks(std::span<const TrackPlan> plans,
                                        std::span<const TrackSource> sources);

// Whether a check wants the rates of a try: a track whose encoder lands by the content has its
// first rate or a corrected one to judge.
bool wants_rates(std::span<const TrackPlan> plans);

// Takes the check of try `written` (the tracks `which`, their figures by position, none where
// the meter gave none; the rates by track, 0 where not read) after `attempt` corrections: each
// track's best so far, and the tracks that are written again, with their next decisions. A
// track off target is corrected from its best try (across I from the one before it, the
// shorter step; halfway back after a try that came out worse), at most max_corrections times;
// a rate that landed more than a fifth above the input's, or below it, is corrected once; a
// dynamic track whose tries end off target, where its one gain would land better, is written
// once more at that gain, and keeps that try where it did land better. The
// sources of the next try (the tracks written again encoded, every other normalized track
// copied from the try that holds its best), or none when no track is written again.
std::optional<std::vector<TrackSource>> next_try(
    std::span<TrackPlan> plans, std::span<const std::size_t> which,
    std::span<const std::optional<MeteredTrack>> figures, std::span<const std::uint32_t> rates,
    int attempt, std::size_t written);

// After try `written` from `sources`: the tracks copied into it have their best there too.
void copied_into(std::span<TrackPlan> plans, std::span<const TrackSource> sources,
                 std::size_t written);

// Whether the try was written at a corrected rate.
bool rate_pending(std::span<const TrackPlan> plans);

// An encoder that refused a corrected rate: the tracks keep their tries so far, and each is
// warned.
std::vector<Warning> refuse_rates(std::span<TrackPlan> plans);

// The warnings of the dynamic tracks written at one gain after their dynamic tries: where
// those landed, and why one gain does better.
std::vector<Warning> linear_fallbacks(std::span<const TrackPlan> plans);

// The sources of a last pass that copies each track's best into one file, or none when the
// last of `tries` tries holds every best.
std::optional<std::vector<TrackSource>> gathering_try(std::span<const TrackPlan> plans,
                                                      std::size_t tries);

}  // namespace gainscout
