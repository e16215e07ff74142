#include "folder/track_decision.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gainscout {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

Targets targets(float i, float lra, float tp) { return Targets{i, lra, tp}; }

const Targets podcast = targets(-16, 6, -1);

TEST(TrackDecision, ChoosesTheModeAndTheGain) {
  struct Case {
    std::string what;
    Targets asked;
    MeteredTrack input;
    bool dynamic;
    std::optional<TrackMode> mode;  // none: nothing to normalize
    double gain;
    bool held;
  };
  const std::vector<Case> cases{
      // A 22.05 kHz MP3 podcast at -22.4 LUFS whose peak is near TP already: linear, it gains
      // what the peak leaves; only --dynamic reaches I, through loudnorm.
      {"peaky podcast", podcast, {-22.4, -1.1, 5, -1.1}, false, TrackMode::Linear, 0.1, true},
      {"peaky podcast, --dynamic",
       podcast,
       {-22.4, -1.1, 5, -1.1},
       true,
       TrackMode::Dynamic,
       0,
       false},
      {"quiet speech", podcast, {-27.25, -13.5, 4, -13.5}, false, TrackMode::Linear, 11.25, false},
      {"quiet speech, --dynamic",
       podcast,
       {-27.25, -13.5, 4, -13.5},
       true,
       TrackMode::Linear,
       11.25,
       false},
      {"loud master lowered", podcast, {-8.3, 0.4, 5, 0.4}, false, TrackMode::Linear, -7.7, false},
      // The -i -10 MP3: 10 LU short, with room for 2 dB of peak.
      {"-i -10", targets(-10, 6, -1), {-20, -3, 5, -3}, false, TrackMode::Linear, 2, true},
      // A wide range alone asks for the dynamic mode, only where it is allowed.
      {"wide range", podcast, {-20, -10, 14, -10}, false, TrackMode::Linear, 4, false},
      {"wide range, --dynamic", podcast, {-20, -10, 14, -10}, true, TrackMode::Dynamic, 0, false},
      // Held by its peak by less than the tolerance: linear even with --dynamic.
      {"held by 0.4 LU", podcast, {-18, -2.6, 3, -2.6}, true, TrackMode::Linear, 1.6, true},
      // loudnorm's bounds.
      {"I -5, TP 0", targets(-5, 50, 0), {-30, -20, 3, -20}, false, TrackMode::Linear, 20, true},
      {"I -70, TP -9", targets(-70, 1, -9), {-20, -1, 3, -1}, false, TrackMode::Linear, -50, false},
      // Gains rounded down to hundredths, so the peak is never passed.
      {"rounded down", podcast, {-16.004, -1.006, 3, -1.006}, false, TrackMode::Linear, 0, false},
      {"rounded down, not up",
       podcast,
       {-22.339, -8, 3, -8},
       false,
       TrackMode::Linear,
       6.33,
       false},
      {"not finite: silence", podcast, {-inf, -inf, 0, -inf}, false, std::nullopt, 0, false},
      {"not finite: NaN level", podcast, {nan, -3, 0, -3}, false, std::nullopt, 0, false},
      {"not finite: NaN peak", podcast, {-20, nan, 0, nan}, false, std::nullopt, 0, false},
      {"not finite: infinite peak", podcast, {-20, inf, 0, inf}, false, std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<TrackDecision> decision = decide_track(c.asked, c.input, c.dynamic);
    ASSERT_EQ(decision.has_value(), c.mode.has_value());
    if (!decision) continue;
    EXPECT_EQ(decision->mode, *c.mode);
    EXPECT_NEAR(decision->gain_db, c.gain, 1e-9);
    EXPECT_EQ(decision->held_by_peak, c.held);
    if (decision->mode == TrackMode::Linear) {
      EXPECT_TRUE(std::isfinite(decision->gain_db));
      const MeteredTrack output = predicted_output(c.input, *decision);
      EXPECT_LE(output.tp, static_cast<double>(c.asked.tp) + 1e-12);
      EXPECT_NE(judge_landing(c.asked, *decision, output), Landing::OffTarget);
    }
  }
}

TEST(TrackDecision, JudgesALanding) {
  const TrackDecision linear{TrackMode::Linear, 3, false};
  const TrackDecision dynamic{TrackMode::Dynamic, 0, false};
  struct Case {
    std::string what;
    TrackDecision decision;
    MeteredTrack output;
    Landing landing;
  };
  const std::vector<Case> cases{
      {"on target", linear, {-16.0, -1.3, 5, -1.3}, Landing::OnTarget},
      {"0.5 LU above", linear, {-15.5, -1.0, 5, -1.0}, Landing::OnTarget},
      {"0.5 LU below", linear, {-16.5, -1.3, 5, -1.3}, Landing::OnTarget},
      // The peak as the meter shows it, in tenths, as a check judges it: -0.96 is shown -1.0.
      {"peak shown at TP", linear, {-16.0, -0.96, 5, -0.96}, Landing::OnTarget},
      {"peak shown 0.1 dB above TP", linear, {-16.0, -0.9, 5, -0.9}, Landing::OffTarget},
      {"peak 0.101 dB above TP", linear, {-16.0, -0.899, 5, -0.899}, Landing::OffTarget},
      // The dynamic podcast that the encoder took above TP.
      {"dynamic, TP +1.4", dynamic, {-16.0, 1.4, 5, 1.4}, Landing::OffTarget},
      {"0.6 LU loud", linear, {-15.4, -1.5, 5, -1.5}, Landing::OffTarget},
      {"held at TP", linear, {-22.3, -1.0, 5, -1.0}, Landing::HeldByPeak},
      {"held, 0.5 dB under TP", linear, {-22.3, -1.5, 5, -1.5}, Landing::HeldByPeak},
      {"held, 0.6 dB under TP", linear, {-22.3, -1.6, 5, -1.6}, Landing::OffTarget},
      {"low with room to spare", linear, {-22.3, -3.0, 5, -3.0}, Landing::OffTarget},
      {"dynamic cannot be held", dynamic, {-17.0, -1.0, 5, -1.0}, Landing::OffTarget},
      {"silent output", linear, {-inf, -inf, 0, -inf}, Landing::OffTarget},
      {"NaN level", linear, {nan, -1.0, 0, -1.0}, Landing::OffTarget},
      {"NaN peak", linear, {-16, nan, 0, nan}, Landing::OffTarget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(judge_landing(podcast, c.decision, c.output), c.landing);
  }
}

TEST(TrackDecision, CorrectsOnlyTowardTheTargets) {
  const TrackDecision dynamic{TrackMode::Dynamic, 0, false, 0};
  struct Case {
    std::string what;
    Targets asked;
    TrackDecision decision;
    MeteredTrack output;
    std::optional<double> gain;
    double ceiling;  // loudnorm's TP of the next try, 0 for the target's
  };
  const std::vector<Case> cases{
      // The dynamic 22.05 kHz podcast that came out at -16.9 LUFS and -1.2 dBTP: its crest (15.7)
      // is 0.9 dB more than the room below the peak's aim (14.8), so loudnorm's ceiling goes
      // down by 0.9 / 0.3 = 3 dB, and the gain after it brings the level back to where the
      // lowered peak allows: back to I.
      {"dynamic, crest too high", podcast, dynamic, {-16.9, -1.2, 5}, 3.0, -4.0},
      // The crest fits: the gain alone, down by the level's excess.
      {"dynamic and loud", podcast, dynamic, {-15.2, -0.8, 5}, -0.8, 0},
      // Already at loudnorm's lowest ceiling: the gain alone, never above the peak's aim.
      {"dynamic at the lowest ceiling",
       podcast,
       {TrackMode::Dynamic, 1.5, false, -9},
       {-17.5, -0.8, 5},
       1.1,
       -9},
      // An encoder that added a dB of peak to a linear track held by its peak.
      {"linear over TP", podcast, {TrackMode::Linear, 0.1, true}, {-22.3, -0.1, 5}, -1.0, 0},
      {"low, room", podcast, {TrackMode::Linear, 3, false}, {-16.8, -4.0, 5}, 3.8, 0},
      {"low, room for part", podcast, {TrackMode::Linear, 3, false}, {-16.8, -1.45, 5}, 3.25, 0},
      {"loud", podcast, {TrackMode::Linear, 3, false}, {-15.3, -3.0, 5}, 2.3, 0},
      // The -i -10 MP3 that the encoder took above TP: lower, never up.
      {"-i -10 over TP", targets(-10, 6, -1), {TrackMode::Linear, 2, true}, {-18, 0.2, 5}, 0.6, 0},
      {"nothing to move",
       podcast,
       {TrackMode::Linear, 3, false},
       {-16.0, -1.2, 5},
       std::nullopt,
       0},
      {"silent output", podcast, {TrackMode::Linear, 3, false}, {-inf, -inf, 0}, std::nullopt, 0},
      {"NaN output", podcast, {TrackMode::Linear, 3, false}, {nan, -2, 0}, std::nullopt, 0},
      {"infinite peak", podcast, {TrackMode::Linear, 3, false}, {-16, inf, 0}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<TrackDecision> next = corrected(c.asked, c.decision, c.output);
    ASSERT_EQ(next.has_value(), c.gain.has_value());
    if (!next) continue;
    EXPECT_NEAR(next->gain_db, *c.gain, 1e-9);
    EXPECT_NEAR(next->ceiling_db, c.ceiling, 1e-9);
    EXPECT_EQ(next->mode, c.decision.mode);
    EXPECT_GE(next->ceiling_db, -9);
    // The move goes toward the targets: down when the peak or the level is over, up only
    // while the peak (as the lowered ceiling moves it) has room.
    const double shift = next->gain_db - c.decision.gain_db;
    const double lowered = (c.decision.ceiling_db != 0 ? c.decision.ceiling_db : -1) -
                           (next->ceiling_db != 0 ? next->ceiling_db : -1);
    if (lowered == 0 && (c.output.tp > static_cast<double>(c.asked.tp) + 0.1 ||
                         c.output.i > static_cast<double>(c.asked.i) + 0.5)) {
      EXPECT_LT(shift, 0);
    } else {
      EXPECT_LE(c.output.tp - lowered + shift, static_cast<double>(c.asked.tp));
    }
  }
}

// After a try that came out worse than the best (an MP3 encoder's peak that jumped past TP for
// 0.4 dB more gain), the next goes halfway back, and stops when there is no step left.
TEST(TrackDecision, StepsBackHalfwayAfterAWorseTry) {
  EXPECT_EQ(gain_between(4.2, 4.6), 4.4);
  EXPECT_EQ(gain_between(4.2, 4.25), 4.22);
  EXPECT_EQ(gain_between(-2.0, -2.05), -2.02);
  EXPECT_EQ(gain_between(4.2, 3.0), 3.6);
  // Either side of no gain: halfway is as far from 0 dB as the worse try, on the other side.
  EXPECT_EQ(gain_between(0.6, -0.2), 0.2);
  EXPECT_EQ(gain_between(4.2, 4.21), std::nullopt);
  EXPECT_EQ(gain_between(4.2, nan), std::nullopt);
}

// Two tries across I: the next where the line through them meets it, strictly between them (the
// tries of an MP3 whose level LAME moved 0.43 LU for 0.08 dB, on ffmpeg 9).
TEST(TrackDecision, ClosesInOnITwoTriesLandedAcross) {
  EXPECT_EQ(gain_across(-30.538, -4.49, -30.881, -4.15, -30.253), -4.30);
  EXPECT_EQ(gain_across(-16, 2.0, -16.5, 3.0, -15.5), 2.5);
  EXPECT_EQ(gain_across(-16, 3.0, -15.5, 2.0, -16.5), 2.5);
  EXPECT_EQ(gain_across(-16, 2.0, -16.5, 3.0, -16.2), std::nullopt);   // both below
  EXPECT_EQ(gain_across(-16, 2.0, -16.5, 2.01, -15.5), std::nullopt);  // nothing between
  EXPECT_EQ(gain_across(-16, 2.0, -16.001, 3.0, -6), std::nullopt);    // at a gain already tried
  EXPECT_EQ(gain_across(-16, 2.0, nan, 3.0, -15.5), std::nullopt);
}

TEST(TrackDecision, KeepsTheBetterLanding) {
  const TrackDecision linear{TrackMode::Linear, 3, false};
  struct Case {
    std::string what;
    MeteredTrack candidate;
    MeteredTrack best;
    bool better;
  };
  const std::vector<Case> cases{
      {"on target beats a clipped one", {-16.4, -1.2, 5, -1.2}, {-16.0, 0.5, 5, 0.5}, true},
      {"a clipped one never beats on target", {-16.0, 0.5, 5, 0.5}, {-16.4, -1.2, 5, -1.2}, false},
      {"less peak excess", {-17.5, -0.5, 5, -0.5}, {-16.0, 0.4, 5, 0.4}, true},
      // A landing beats a try a hair over TP + 0.1, however near I that one is.
      {"held beats a hair over TP", {-22.3, -1.0, 5, -1.0}, {-16.0, -0.897, 5, -0.897}, true},
      {"nearer I when both land", {-16.1, -1.2, 5, -1.2}, {-16.4, -1.2, 5, -1.2}, true},
      {"farther from I", {-16.45, -1.2, 5, -1.2}, {-16.1, -1.2, 5, -1.2}, false},
      // Both over TP by the same: the level decides.
      {"as far over TP, nearer I", {-16.2, 0.4, 5, 0.4}, {-17.5, 0.4, 5, 0.4}, true},
      {"as far over TP, farther from I", {-17.5, 0.4, 5, 0.4}, {-16.2, 0.402, 5, 0.402}, false},
      {"a silent try never wins", {-inf, -inf, 0, -inf}, {-18, 0.5, 5, 0.5}, false},
      {"anything beats an unmeasured best", {-18, 0.5, 5, 0.5}, {nan, nan, 0, nan}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lands_better(podcast, linear, c.candidate, c.best), c.better);
  }
}

TEST(TrackDecision, TellsWhereOneGainDoesBetterThanDynamicMode) {
  const double none = inf;
  struct Case {
    std::string what;
    MeteredTrack linear;
    MeteredTrack dynamic;
    double short_term_limit;
    bool better;
  };
  const std::vector<Case> cases{
      {"nearer I", {-18.5, -1.0, 5, -1.0}, {-32.1, -9.0, 3, -9.0}, none, true},
      {"farther from I", {-18.5, -1.0, 5, -1.0}, {-17.0, -1.2, 3, -1.2}, none, false},
      {"dynamic over TP", {-18.5, -1.0, 5, -1.0}, {-16.0, 0.5, 3, 0.5}, none, true},
      {"dynamic a hair over TP is within",
       {-18.5, -1.0, 5, -1.0},
       {-16.4, -0.96, 3, -0.96},
       none,
       false},
      {"dynamic shown over TP", {-18.5, -1.0, 5, -1.0}, {-16.4, -0.9, 3, -0.9}, none, true},
      {"one gain past the short-term limit",
       {-23, -1, 5, -1, -15},
       {-24, -3, 3, -3, -18.5},
       -18,
       false},
      {"a silent dynamic try", {-18.5, -1.0, 5, -1.0}, {-inf, nan, 0, nan}, none, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(linear_lands_better(podcast, c.short_term_limit, c.linear, c.dynamic), c.better);
  }
}

TEST(TrackDecision, ReadsTheMetersFigures) {
  struct Case {
    std::string what;
    TrackMeter meter;
    std::optional<MeteredTrack> track;
  };
  const std::vector<Case> cases{
      // Near full scale the block's thousandths are finer than the summary's tenth.
      {"fine block peak", {-16.012, 5.1, 0.891, -1.0}, MeteredTrack{-16.012, -0.99757, 5.1}},
      // At low levels a thousandth is coarse: the summary bounds it better.
      {"coarse block peak", {-33.8, 0, 0.031, -30.1}, MeteredTrack{-33.8, -30.05, 0}},
      // A peak after the last whole block: only the summary holds it.
      {"peak in the last samples", {-20, 3, 0.5, -3.0}, MeteredTrack{-20, -2.95, 3}},
      {"no summary", {-20, 3, 0.5, std::nullopt}, MeteredTrack{-20, -6.01192, 3}},
      {"no block", {std::nullopt, std::nullopt, std::nullopt, -3.0}, MeteredTrack{-inf, -2.95, 0}},
      {"below the gate", {-70, 0, 0.0, -91.2}, MeteredTrack{-inf, -91.15, 0}},
      {"nothing printed", {}, std::nullopt},
      {"NaN peak", {-20, 3, nan, std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<MeteredTrack> track = metered_track(c.meter);
    ASSERT_EQ(track.has_value(), c.track.has_value());
    if (!track) continue;
    EXPECT_EQ(track->i, c.track->i);
    EXPECT_NEAR(track->tp, c.track->tp, 1e-4);
    EXPECT_EQ(track->lra, c.track->lra);
  }
  // The loudest 3 s window, none where the meter had none to give: a track shorter than one
  // window shows -120.7, and a window at the absolute gate holds no more than the -70 of an I
  // with no block above it.
  const std::vector<std::pair<double, double>> windows{
      {-18.3, -18.3}, {-69.9, -69.9}, {-70, -inf}, {-120.7, -inf}};
  for (const auto& [printed, read] : windows) {
    TrackMeter meter{-23, 5, 0.5, -6};
    meter.max_short_term = printed;
    EXPECT_EQ(metered_track(meter)->max_short_term, read) << printed;
  }
}

// Tracks pooled as one programme: the blocks of all of them gated together, not the mean of
// their figures. A quiet track's blocks fall under the relative gate of a loud album.
TEST(TrackDecision, PoolsTheBlocksOfSeveralTracks) {
  const std::vector<double> steady(100, -20.0);
  const std::vector<double> quiet(100, -26.0);
  const std::vector<double> loud(100, -14.0);
  const std::vector<double> whisper(100, -40.0);
  const std::vector<double> none;
  struct Row {
    std::vector<const std::vector<double>*> tracks;
    double expected;
  };
  const Row rows[] = {
      {{&steady}, -20.0},
      {{&steady, &none}, -20.0},
      // 10 log10((10^-2.6 + 10^-1.4) / 2): both above the gate at -26.73.
      {{&quiet, &loud}, 10 * std::log10((std::pow(10, -2.6) + std::pow(10, -1.4)) / 2)},
      // The whisper is 20 LU under the rest and gated out; the mean of the three figures would
      // be -26.
      {{&steady, &whisper, &loud}, 10 * std::log10((std::pow(10, -2.0) + std::pow(10, -1.4)) / 2)},
  };
  for (const Row& row : rows) EXPECT_NEAR(pooled_loudness(row.tracks), row.expected, 1e-9);
  EXPECT_TRUE(std::isinf(pooled_loudness(std::vector<const std::vector<double>*>{&none})));
}

// One gain for an album, from its pooled loudness, held by its highest peak.
TEST(TrackDecision, GivesAnAlbumOneGain) {
  const Targets targets{-16, 6, -1};
  const auto free = album_gain(targets, -19.874, -8.0);
  ASSERT_TRUE(free);
  EXPECT_DOUBLE_EQ(free->gain_db, 3.87);
  EXPECT_FALSE(free->held_by_peak);
  const auto held = album_gain(targets, -25.0, -3.5);
  ASSERT_TRUE(held);
  EXPECT_DOUBLE_EQ(held->gain_db, 2.5);
  EXPECT_TRUE(held->held_by_peak);
  EXPECT_FALSE(album_gain(targets, -std::numeric_limits<double>::infinity(), -3));
}

// A first try aimed past what the encoder was seen to do to the level and the peak: as far as the
// level's drift where that lands outside the album's 0.2 LU, never past the peak's aim.
TEST(TrackDecision, ForeseesAnEncodersDrift) {
  struct Row {
    double input_tp, gain, level_drift, peak_drift, expected;
  };
  const Row rows[] = {
      {-10, 3, -0.7, 0, 3.7},        // the whole drift
      {-10, 3, -0.15, 0, 3},         // lands within 0.2 LU as it is
      {-10, 3, 0.4, 0.4, 2.6},       // an encoder that adds loudness
      {-4.5, 3.5, -0.7, -0.5, 3.8},  // up to 0.2 dB under TP, where the peak fell
      {-4.5, 3.5, -0.7, 0.3, 3.0},   // a peak that the encoder raises is lowered to its aim
  };
  for (const Row& row : rows) {
    Targets album = podcast;  // at the level that the album's gain brings the track to
    album.i = static_cast<float>(-23 + row.gain);
    const MeteredTrack input{-23, row.input_tp, 5, row.input_tp};
    TrackDecision decision;
    decision.gain_db = row.gain;
    decision.of_album = true;
    EXPECT_DOUBLE_EQ(foreseen(album, input, decision, row.level_drift, row.peak_drift).gain_db,
                     row.expected)
        << row.input_tp << " " << row.level_drift << " " << row.peak_drift;
  }
}

// A delivery standard: each figure that misses, in the words of the line.
TEST(TrackDecision, SaysWhatMissesAStandard) {
  const DeliveryStandard r128{-23, 0.5, -1, std::nullopt};
  const DeliveryStandard s1{-23, 0.5, -1, -18.0};
  struct Row {
    const DeliveryStandard* standard;
    MeteredTrack track;
    std::vector<std::string> misses;
  };
  const double silence = -std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {&r128, {-23.4, -1.2, 5, -1.2, -20}, {}},
      {&r128, {-22.5, -1.0, 5, -1.0, -20}, {}},
      {&r128, {-22.49, -1.2, 5, -1.2, -20}, {"I -22.5 LUFS, not within 0.5 LU of -23"}},
      {&r128,
       {-20.9, -0.1, 5, -0.2, -15},
       {"I -20.9 LUFS, not within 0.5 LU of -23", "TP -0.2 dBTP, above -1"}},
      {&s1, {-23.0, -2.0, 5, -2.0, -17.2}, {"short-term -17.2 LUFS, above -18"}},
      {&s1, {-23.0, -2.0, 5, -2.0, -18.0}, {}},
      {&r128, {silence, silence, 0, silence, silence}, {"I -inf LUFS, not within 0.5 LU of -23"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(standard_misses(*row.standard, row.track), row.misses) << row.track.i;
  }
}

// A track counted done is one that a check of the same figures finds within TP, and the other
// way round: both read the peak as the line shows it, in tenths.
TEST(TrackDecision, DoneAndCheckReadThePeakAlike) {
  const TrackDecision linear{TrackMode::Linear, 3, false};
  const DeliveryStandard standard{-16, 0.5, -1, std::nullopt};
  // Summaries in tenths, and last blocks' figures where the summary was not had.
  const std::pair<double, bool> peaks[] = {{-1.2, true},  {-1.0, true},    {-0.9, false},
                                           {-0.96, true}, {-0.949, false}, {-0.951, true},
                                           {-0.5, false}};
  for (const auto& [shown, within] : peaks) {
    const MeteredTrack output{-16.0, shown + 0.04, 5, shown};
    EXPECT_EQ(judge_landing(podcast, linear, output) == Landing::OnTarget, within) << shown;
    EXPECT_EQ(standard_misses(standard, output).empty(), within) << shown;
  }
}

// A limit of short-term loudness: linear where the gain keeps within it, else dynamic with a
// range narrowed to twice the room between I and the limit; a try above it narrows it more.
TEST(TrackDecision, HoldsALimitOfShortTermLoudness) {
  const Targets targets{-23, 6, -1};
  const MeteredTrack steady{-30, -20, 2, -20, -28};
  const MeteredTrack bursty{-30, -14, 12, -14, -20};
  const auto linear = *decide_track(targets, steady, false);
  EXPECT_EQ(held_to_short_term(targets, steady, linear, -18).mode, TrackMode::Linear);
  const TrackDecision dynamic =
      held_to_short_term(targets, bursty, *decide_track(targets, bursty, false), -18);
  EXPECT_EQ(dynamic.mode, TrackMode::Dynamic);
  EXPECT_DOUBLE_EQ(dynamic.range_lu, 6);  // the target's, narrower than 2 * 5
  const MeteredTrack above{-23.1, -2, 4, -2, -17.2};
  EXPECT_EQ(judge_landing(targets, dynamic, above), Landing::OffTarget);
  const auto narrower = corrected(targets, dynamic, above);
  ASSERT_TRUE(narrower);
  EXPECT_NEAR(narrower->range_lu, 3.9, 1e-9);
  const MeteredTrack held{-23.1, -2, 3, -2, -18.3};
  EXPECT_EQ(judge_landing(targets, *narrower, held), Landing::OnTarget);
  EXPECT_EQ(
      held_to_short_term(targets, bursty, linear, std::numeric_limits<double>::infinity()).mode,
      TrackMode::Linear);
}

TEST(TrackDecision, AFileIsDoneWhenEveryTrackLanded) {
  const std::vector<Landing> landed{Landing::OnTarget, Landing::HeldByPeak};
  const std::vector<Landing> missed{Landing::OnTarget, Landing::OffTarget};
  EXPECT_EQ(file_verdict(landed), FileVerdict::Done);
  EXPECT_EQ(file_verdict(missed), FileVerdict::OffTarget);
  EXPECT_EQ(file_verdict({}), FileVerdict::Done);
}

}  // namespace
}  // namespace gainscout
