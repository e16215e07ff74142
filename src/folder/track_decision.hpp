#pragma once

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "measure/ffmpeg_output.hpp"
#include "report/second_pass.hpp"
#include "values/target_value.hpp"

namespace gainscout {

// What the folder program decides for one audio track, as plain functions of figures: how it is
// normalized, whether what was written landed, what the next try changes, and what the file
// comes to. Nothing here runs ffmpeg or touches a file; every function is pure.

// One track's figures by the standard meter (ffmpeg's ebur128 with true peak).
struct MeteredTrack {
  double i = 0;    // LUFS; -inf when no block was above the meter's absolute gate (silence)
  double tp = 0;   // dBTP: the highest the true peak can be, given the meter's precision
  double lra = 0;  // LU
  // The true peak as the meter shows it: its summary's (its last block's when it has none).
  double shown_tp = 0;
  // LUFS: the highest short-term loudness (3 s windows, every 100 ms); -inf when the track is
  // shorter than one window or the meter printed none.
  double max_short_term = -std::numeric_limits<double>::infinity();

  bool operator==(const MeteredTrack&) const = default;
};

// The figures that the meter's printed values allow, or none when it printed no loudness and
// no peak. The true peak is the finer of the two bounds the meter gives: its last block's
// linear value in thousandths (fine near full scale, coarse at low levels, blind to the samples
// after the last whole block), or its summary in tenths of a dB over every sample.
std::optional<MeteredTrack> metered_track(const TrackMeter& meter);

// The integrated loudness of several tracks as one programme, as BS.1770 gates one: the
// blocks of every track (TrackMeter::blocks, above the absolute gate) pooled, those below the
// relative gate (10 LU under their mean power) left out, and the mean power of the rest. -inf
// when no block passes.
double pooled_loudness(std::span<const std::vector<double>* const> tracks);

// The one gain of an album, whose tracks are one programme: from its pooled loudness to I,
// lowered where its highest true peak would pass TP, in hundredths rounded down as a track's.
struct AlbumGain {
  double loudness = 0;  // LUFS, pooled_loudness of its tracks
  double gain_db = 0;
  bool held_by_peak = false;
};
// None for an album with nothing to normalize from (silence, figures that are not finite).
std::optional<AlbumGain> album_gain(const Targets& targets, double loudness, double highest_tp);

// What a delivery standard accepts of a track: I within a tolerance, a true peak at most TP (as the
// meter shows it, in tenths), and, where the standard limits it, a highest short-term loudness.
struct DeliveryStandard {
  double i = 0;
  double tolerance = 0;  // LU either side of I
  double tp = 0;
  std::optional<double> max_short_term{};
};

// Why the track's figures do not meet the standard, a phrase for each figure that misses ("I -20.1
// LUFS, not within 0.5 LU of -23", "TP -0.3 dBTP, above -1", "short-term -16.2 LUFS, above
// -18"); empty when it meets it.
std::vector<std::string> standard_misses(const DeliveryStandard& standard,
                                         const MeteredTrack& track);

enum class TrackMode {
  Linear,   // one gain (ffmpeg's volume)
  Dynamic,  // loudnorm's dynamic mode, then a gain that a check may correct
};

struct TrackDecision {
  TrackMode mode = TrackMode::Linear;
  // The gain of the volume filter in dB: the whole change when linear, the one after loudnorm
  // when dynamic (0 until a check corrects it). In hundredths, rounded down.
  double gain_db = 0;
  // Linear: the gain stops short of I - input I because the true peak would pass TP.
  bool held_by_peak = false;
  // Dynamic: the TP that loudnorm's limiter is given, below the target TP where a check found
  // the track's crest (true peak over loudness) too high for both I and TP. 0 until then: the
  // target's own.
  double ceiling_db = 0;
  // A track of an album: its I is the level that the album's gain brings it to, within 0.2 LU
  // (not 0.5), so that the tracks keep their differences where a lossy encoder moves them, and
  // a peak holds the album, not the track.
  bool of_album = false;
  // LUFS: the highest short-term loudness that the output may have (a standard's, ebu-r128-s1's
  // -18), or +inf for none. A linear track that would pass it goes dynamic where it can.
  double short_term_limit = std::numeric_limits<double>::infinity();
  // Dynamic: the loudness range that loudnorm is given, below the target's LRA where a check
  // found the short-term loudness above the limit. 0 until then: the target's own.
  double range_lu = 0;
};

// A decision made to hold a limit of short-term loudness: the linear one as it is where its
// output's highest short-term loudness stays within the limit (or the limit is none), else
// loudnorm's dynamic mode, whose range narrows the short-term loudness around I, with a range of
// at most twice the room between I and the limit.
TrackDecision held_to_short_term(const Targets& targets, const MeteredTrack& input,
                                 TrackDecision linear, double limit);

// The way to normalize a track that measures `input`: linear, with the gain from its I to the
// target, lowered so that its true peak lands at TP at most; dynamic only when `dynamic` allows
// it and the peak would hold the track more than 0.5 LU below I or its range is above LRA
// (loudnorm's dynamic mode then reaches I). None for a track with nothing to normalize from:
// silence, or figures that are not finite.
std::optional<TrackDecision> decide_track(const Targets& targets, const MeteredTrack& input,
                                          bool dynamic);

// Why a track goes through loudnorm's dynamic mode, by its input's figures: its true peak
// would hold one gain more than 0.5 LU below I (by this much), its range is above LRA, or one
// gain takes its highest short-term loudness above `short_term_limit` (+inf for none).
struct DynamicCauses {
  std::optional<double> held_lu{};
  bool range = false;
  bool short_term = false;
};
DynamicCauses dynamic_causes(const Targets& targets, const MeteredTrack& input,
                             double short_term_limit);

// What a linear gain makes of a track, sample for sample: its I and true peak move by the gain,
// its range not at all. Exact for a lossless output at the input's sample rate.
MeteredTrack predicted_output(const MeteredTrack& input, const TrackDecision& decision);

// How an output track landed.
enum class Landing {
  OnTarget,    // within 0.5 LU of I (0.2 of_album), true peak at most TP + 0.1 dB
  HeldByPeak,  // linear, below I, at the level that its true peak allows (within 0.5 dB of TP)
  OffTarget,   // anything else, unmeasurable figures included
};

Landing judge_landing(const Targets& targets, const TrackDecision& decision,
                      const MeteredTrack& output);

// The next try of a track that landed off target as `output`, or none when nothing moves it
// toward its targets. Linear: the gain moved by the level's error, but never so far that the
// peak passes TP (aimed 0.2 dB below it: an encoder's peak does not follow the gain exactly).
// Dynamic: the same where the track's crest fits between I and TP; where it does not, loudnorm's
// ceiling is lowered so that its limiter narrows the crest (the peak follows the ceiling, the
// level some 0.7 dB for each dB, as a 22.05 kHz MP3 podcast measured), and the gain after
// loudnorm brings the level back as far as the peak allows. The ceiling stays within loudnorm's
// range of TP.
std::optional<TrackDecision> corrected(const Targets& targets, const TrackDecision& decision,
                                       const MeteredTrack& output);

// The first try of a track whose encoder is known, from the first tries of other tracks of its
// album, to move the level by `level_drift` LU and the true peak by `peak_drift` dB from where
// the gain alone puts them: the decision that a correction would make after such a try, or the
// decision as it is where that try would land.
TrackDecision foreseen(const Targets& targets, const MeteredTrack& input,
                       const TrackDecision& decision, double level_drift, double peak_drift);

// The gain for the try after one that came out no better than the best so far (an encoder
// whose peak jumped past TP, say): halfway between the two gains. None when they are within a
// hundredth of each other.
std::optional<double> gain_between(double best_gain_db, double worse_gain_db);

// The gain for the try after two linear tries that landed on either side of I: where the line
// through their gains and levels meets I, in hundredths, strictly between the two gains. An
// encoder whose level jumps with the gain (LAME moved an MP3 0.43 LU for 0.08 dB) is closed in
// on, not stepped past. None when they landed on one side, or their gains are a hundredth apart.
std::optional<double> gain_across(double i, double gain_a, double level_a, double gain_b,
                                  double level_b);

// Whether `candidate` landed nearer the targets than `best`: a landing on target (or held by
// the peak) first, then the smaller excess of the true peak over TP + 0.1, then the smaller
// distance from I.
bool lands_better(const Targets& targets, const TrackDecision& decision,
                  const MeteredTrack& candidate, const MeteredTrack& best);

// Whether one gain lands a track nearer its targets than loudnorm's dynamic mode did: a
// landing that keeps at most TP + 0.1 and within `short_term_limit` first, then the nearer I.
bool linear_lands_better(const Targets& targets, double short_term_limit,
                         const MeteredTrack& linear, const MeteredTrack& dynamic);

// What a file comes to: done when every track it normalized landed on target or held by its
// peak, off target when any did not (it is written all the same, and counted apart).
enum class FileVerdict { Done, OffTarget };
FileVerdict file_verdict(std::span<const Landing> landings);

}  // namespace gainscout
