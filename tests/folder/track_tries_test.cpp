/*
 * Drives the planning of repeated encodes with made-up meter readings instead of running an
 * encoder. A reading goes to next_try, which updates the TrackPlan in place (its gain, best try,
 * retries and rate) and returns the sources of the next try, or nothing when no further try is
 * wanted. The plans carry the state from one call to the next, so calls must follow the order of
 * the tries. The remaining tests set plan fields by hand to reach states such as a pending rate or
 * a track that no check measures.
 */
#include "folder/track_tries.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gainscout {
namespace {

// Lives at namespace scope because the plans keep a pointer to it and must not outlive it.
const InputStream stream{"0:0", "", "", "mp3", 44100, "stereo", "fltp", 0, 128, ""};

// A lossy linear track from -20 LUFS to -16, after `tries` tries whose best is `best`.
TrackPlan lossy_track(double gain = 4) {
  TrackPlan plan;
  plan.action = TrackAction::Normalize;
  plan.stream = &stream;
  plan.input = MeteredTrack{-20, -8, 4, -8};
  plan.targets = Targets{-16, 6, -1};
  plan.decision = TrackDecision{TrackMode::Linear, gain};
  // The first gain counts as the best until a later try lands nearer, so the tests can compare
  // best with decision from the start.
  plan.best = plan.decision;
  plan.checked = true;
  plan.encoding.bit_rate = 128;
  return plan;
}

// The readings other than i are those of lossy_track's input after its 4 dB gain: -8 becomes -4,
// while the 4 stays.
MeteredTrack landed(double i) { return MeteredTrack{i, -4, 4, -4}; }

TEST(TrackTries, TakeEachTryAndAimTheNext) {
  struct Case {
    std::string what;
    std::vector<std::optional<MeteredTrack>> tries;  // what the check found of each, in turn
    // Worked from the target of -16 and a first gain of 4: -16.8 is 0.8 short, giving 4.8. If 4.8
    // then lands at -15.3, the target lies 0.8/1.5 of the way from 4 to 4.8, which is 4.43 to two
    // decimals. If -15.2 leads to 3.2 and that lands worse, the next gain is midway between 3.2
    // and 4, so 3.6.
    std::optional<double> next_gain;                 // of the try after the last; none: done
    double best_gain;
    std::size_t best_try;
    int retries;
  };
  const std::vector<Case> cases{
      {"on target at once", {landed(-16.3)}, std::nullopt, 4, 0, 0},
      {"off target: moved by its error", {landed(-16.8)}, 4.8, 4, 0, 1},
      {"across I: between the two", {landed(-16.8), landed(-15.3)}, 4.43, 4.8, 1, 2},
      {"worse: halfway back to the best", {landed(-15.2), landed(-14.5)}, 3.6, 4, 0, 2},
      {"two corrections at most",
       {landed(-15.2), landed(-14.5), landed(-14.9)},
       std::nullopt,
       4,
       0,
       2},
      {"the meter gave nothing: as far off as can be", {landed(-16.8), std::nullopt}, 4.4, 4, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TrackPlan> plans{lossy_track()};
    std::optional<std::vector<TrackSource>> next;
    for (std::size_t at = 0; at < c.tries.size(); ++at) {
      next = next_try(plans, std::vector<std::size_t>{0}, std::vector{c.tries[at]},
                      std::vector<std::uint32_t>{0}, static_cast<int>(at), at);
      // A try must follow each reading but the last, or the row's next reading would belong to no
      // try. The last reading is followed by one only where the row names a gain.
      ASSERT_EQ(next.has_value(), at + 1 < c.tries.size() || c.next_gain.has_value()) << at;
    }
    if (c.next_gain) {
      EXPECT_NEAR(plans[0].decision.gain_db, *c.next_gain, 1e-9);
      EXPECT_EQ(*next, (std::vector<TrackSource>{TrackSource{true, 0}}));
    }
    EXPECT_NEAR(plans[0].best.gain_db, c.best_gain, 1e-9);
    EXPECT_EQ(plans[0].best_try, c.best_try);
    EXPECT_EQ(plans[0].retries, c.retries);
  }
}

TEST(TrackTries, CopyATrackThatLandedFromItsBestTry) {
  std::vector<TrackPlan> plans{lossy_track(), lossy_track()};
  const auto next = next_try(plans, std::vector<std::size_t>{0, 1},
                             std::vector<std::optional<MeteredTrack>>{landed(-16.1), landed(-17)},
                             std::vector<std::uint32_t>{0, 0}, 0, 0);
  ASSERT_TRUE(next);
  // Track 0 is on target and is copied, while track 1 is encoded again. A copy's source number is
  // its best try plus one, so try 0 is source 1.
  EXPECT_EQ(*next, (std::vector<TrackSource>{{false, 1}, {true, 0}}));
  // Once try 1 is written it also holds track 0's copy, so best_try has to move there for later
  // copies to be taken from it.
  copied_into(plans, *next, 1);
  EXPECT_EQ(plans[0].best_try, 1u);
  // Track 1 lands in the second try, which then holds both bests: nothing to gather.
  EXPECT_FALSE(next_try(plans, std::vector<std::size_t>{1},
                        std::vector<std::optional<MeteredTrack>>{landed(-16)},
                        std::vector<std::uint32_t>{0, 0}, 1, 1));
  EXPECT_EQ(plans[1].best_try, 1u);
  EXPECT_EQ(gathering_try(plans, 2), std::nullopt);
  // With the bests split over two tries, one more file has to gather them: track 0 from try 1 as
  // source 2, track 1 from try 0 as source 1.
  plans[1].best_try = 0;
  EXPECT_EQ(gathering_try(plans, 2), (std::vector<TrackSource>{{false, 2}, {false, 1}}));
}

TEST(TrackTries, AskAnEncoderForTheInputsRateOnce) {
  struct Case {
    std::string what;
    std::uint32_t landed_rate;
    // The rate asked for is scaled by input over landed: 128 * 128 / 102 gives 161, and 128 * 128
    // / 160 gives 102. The factor stays between two thirds and one and a half, hence 85 and 192.
    std::optional<std::uint32_t> asked;  // the next try's rate; none: no try for the rate
    std::uint32_t input_rate = 128;
  };
  const std::vector<Case> cases{
      {"exactly a fifth above", 156, std::nullopt, 130},
      {"exactly 3% below", 97, std::nullopt, 100},
      {"within 3% below", 125, std::nullopt},
      {"more than 3% below", 102, 161},
      {"a fifth above", 153, std::nullopt},
      {"more than a fifth above", 160, 102},
      {"far above: a third less at most", 400, 85},
      {"far below: half as much again at most", 40, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TrackPlan> plans{lossy_track()};
    plans[0].input_rate = c.input_rate;
    EXPECT_TRUE(wants_rates(plans));
    // The reading of -16.1 is on target, so any try returned here is due to the rate alone.
    const auto next = next_try(plans, std::vector<std::size_t>{0},
                               std::vector<std::optional<MeteredTrack>>{landed(-16.1)},
                               std::vector<std::uint32_t>{c.landed_rate}, 0, 0);
    EXPECT_EQ(next.has_value(), c.asked.has_value());
    if (!c.asked) continue;
    EXPECT_EQ(plans[0].encoding.bit_rate, *c.asked);
    EXPECT_TRUE(rate_pending(plans));
    // On target already: written again at the corrected rate alone, with the best's gain.
    EXPECT_EQ(plans[0].retries, 0);
    EXPECT_DOUBLE_EQ(plans[0].decision.gain_db, 4);
    // Asked once: its next reading asks for nothing more.
    EXPECT_FALSE(next_try(plans, std::vector<std::size_t>{0},
                          std::vector<std::optional<MeteredTrack>>{landed(-16.1)},
                          std::vector<std::uint32_t>{c.landed_rate}, 1, 1));
    EXPECT_FALSE(wants_rates(plans));
  }
  // An encoder that refuses the rate: said, and nothing more is asked of it.
  std::vector<TrackPlan> plans{lossy_track()};
  // The refusal's warning quotes this rate.
  plans[0].encoding.bit_rate = 161;
  plans[0].rate_pending = true;
  const std::vector<Warning> warnings = refuse_rates(plans);
  EXPECT_EQ(
      warnings,
      (std::vector<Warning>{{"",
                             "the encoder did not take 161 kb/s, so the track is kept as it was "
                             "first written"}}));
  EXPECT_FALSE(rate_pending(plans));
}

TEST(TrackTries, KeepATryAtACorrectedRateUnlessItLandedWorse) {
  struct Case {
    std::string what;
    double first;  // where the try before the rate's landed
    double rated;  // where the try at the corrected rate landed
    std::size_t best_try;
  };
  const std::vector<Case> cases{
      {"both on target: the rate's, though a little farther", -16.1, -16.3, 1},
      {"the rate's off target where the other was not", -16.1, -16.7, 0},
      {"both off: the nearer", -16.8, -16.6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TrackPlan> plans{lossy_track()};
    plans[0].output = landed(c.first);
    // The earlier try's landing is judged beforehand, since the try at the corrected rate is
    // compared with it.
    plans[0].landing = judge_landing(plans[0].targets, plans[0].decision, landed(c.first));
    plans[0].rate_corrected = true;
    plans[0].rate_pending = true;
    (void)next_try(plans, std::vector<std::size_t>{0},
                   std::vector<std::optional<MeteredTrack>>{landed(c.rated)},
                   std::vector<std::uint32_t>{0}, max_corrections, 1);
    EXPECT_EQ(plans[0].best_try, c.best_try);
    EXPECT_FALSE(plans[0].rate_pending);
  }
}

// A prediction fills output only for the unchecked lossless track. The unchecked lossy one stays
// empty because its result is not known, and the checked one stays empty until it is measured,
// which is why checked_tracks lists index 2 alone.
TEST(TrackTries, PredictOnlyWhatNoCheckMeasures) {
  std::vector<TrackPlan> plans{lossy_track(), lossy_track(), lossy_track()};
  plans[0].checked = false;
  plans[0].encoding.lossless = true;  // a lossless linear track: exact
  plans[1].checked = false;           // lossy with --no-check: not known
  predict_unchecked(plans);
  EXPECT_EQ(plans[0].output, predicted_output(*plans[0].input, plans[0].decision));
  EXPECT_EQ(plans[1].output, std::nullopt);
  EXPECT_EQ(plans[2].output, std::nullopt);
  const std::vector<TrackSource> sources = first_try(plans);
  EXPECT_EQ(checked_tracks(plans, sources), std::vector<std::size_t>{2});
}

}  // namespace
}  // namespace gainscout
