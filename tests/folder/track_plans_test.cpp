#include "folder/track_plans.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "folder/fake_media_tools.hpp"

namespace gainscout {
namespace {

using testing::fake_measurement;
using testing::FakeTrack;

TEST(TrackPlans, SayWhyATrackIsNotNormalizedAsAsked) {
  struct Case {
    std::string what;
    std::function<void(FolderRequest&)> ask;
    std::vector<FakeTrack> tracks;
    std::string extension;
    EncoderList encoders;
    std::vector<TrackAction> actions;
    std::vector<Warning> warnings;
  };
  const EncoderList listed{{"libmp3lame", "flac", "libopus", "aac"}, {}};
  const FakeTrack silent{-std::numeric_limits<double>::infinity(), -90, 0, "flac", 0};
  FakeTrack peaky{-30, -2, 4, "flac", 0};
  peaky.has_loudness = false;
  FakeTrack french{-20, -8, 4, "flac", 0};
  french.language = "fra";
  FakeTrack unanalysed{-20, -8, 4, "flac", 0};
  unanalysed.has_loudness = false;
  const std::vector<Case> cases{
      {"a linear track needs no values of loudnorm's",
       [](FolderRequest&) {},
       {unanalysed},
       "flac",
       listed,
       {TrackAction::Normalize},
       {}},
      {"a silent track is copied",
       [](FolderRequest&) {},
       {silent},
       "flac",
       listed,
       {TrackAction::Copy},
       {{"",
         "it has no loudness to normalize (silence, or nothing above the meter's gate); it "
         "is copied unchanged"}}},
      {"dynamic without loudnorm's values goes linear",
       [](FolderRequest& r) { r.dynamic = true; },
       {peaky},
       "flac",
       listed,
       {TrackAction::Normalize},
       {{"", "loudnorm printed no report for it; it is normalized linearly"}}},
      {"a track that -a did not choose is copied without a word",
       [](FolderRequest& r) { r.audio = {"fra"}; },
       {{-20, -8, 4, "flac", 0}, french},
       "mka",
       listed,
       {TrackAction::Copy, TrackAction::Normalize},
       {}},
      {"a track among several is named",
       [](FolderRequest&) {},
       {french, silent},
       "mka",
       listed,
       {TrackAction::Normalize, TrackAction::Copy},
       {{"track 1",
         "it has no loudness to normalize (silence, or nothing above the meter's "
         "gate); it is copied unchanged"}}},
      {"encoders that cannot be listed",
       [](FolderRequest&) {},
       {{-20, -8, 4, "mp3", 128}},
       "mp3",
       {{}, "ffmpeg -encoders ended with status 1"},
       {TrackAction::Normalize},
       {{"",
         "this ffmpeg's encoders could not be listed (ffmpeg -encoders ended with status 1), "
         "so ffmpeg chooses the encoder"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderRequest request;
    request.targets = Targets{-16, 6, -1};
    c.ask(request);
    const FolderSettings settings = folder_settings(request, 1);
    const TracksMeasurement measurement = fake_measurement(c.tracks);
    const ContainerKind& kind = *container_kind(c.extension);
    const TrackPlans plans =
        plan_tracks(settings, measurement, kind, std::nullopt, InputFacts{},
                    needs_encoders(settings, measurement, kind) ? &c.encoders : nullptr);
    std::vector<TrackAction> actions;
    for (const TrackPlan& plan : plans.tracks) actions.push_back(plan.action);
    EXPECT_EQ(actions, c.actions);
    EXPECT_EQ(plans.warnings, c.warnings);
  }
}

TEST(TrackPlans, KeepWhatTheInputHadAndTheAlbumsGain) {
  FolderRequest request;
  request.targets = Targets{-16, 6, -1};
  const FolderSettings settings = folder_settings(request, 1);
  const EncoderList listed{{"libmp3lame"}, {}};
  const TracksMeasurement measurement = fake_measurement({{-20, -8, 4, "mp3", 128}});
  const ContainerKind& mp3 = *container_kind("mp3");

  // A track that the meter gave nothing for is copied, with or without an album.
  TracksMeasurement unmetered = fake_measurement({{-20, -8, 4, "mp3", 128}});
  unmetered.tracks[0].meter = TrackMeter{};
  for (const std::optional<AlbumGain>& album :
       {std::optional<AlbumGain>(), std::optional<AlbumGain>(AlbumGain{-18, 2, false})}) {
    const TrackPlans copied = plan_tracks(settings, unmetered, mp3, album, InputFacts{}, &listed);
    EXPECT_EQ(copied.tracks[0].action, TrackAction::Copy);
    EXPECT_EQ(
        copied.warnings,
        (std::vector<Warning>{{"", "the meter gave no figures for it; it is copied unchanged"}}));
  }

  // A VBR MP3 stays VBR, at the quality its header gives.
  InputFacts facts;
  facts.mp3 = Mp3Layout{3, false, true, 4};
  TrackPlans plans = plan_tracks(settings, measurement, mp3, std::nullopt, facts, &listed);
  ASSERT_EQ(plans.tracks.size(), 1u);
  EXPECT_EQ(plans.tracks[0].encoding.vbr_quality, 4);
  EXPECT_EQ(plans.tracks[0].encoding.bit_rate, 0u);
  EXPECT_TRUE(plans.tracks[0].checked);
  EXPECT_FALSE(plans.tracks[0].decision.of_album);
  EXPECT_DOUBLE_EQ(plans.tracks[0].decision.gain_db, 4);

  // With an album, its gain, judged at the level that the gain brings the track to.
  const AlbumGain album{-18, 2.5, false};
  plans = plan_tracks(settings, measurement, mp3, album, InputFacts{}, &listed);
  EXPECT_TRUE(plans.tracks[0].decision.of_album);
  EXPECT_DOUBLE_EQ(plans.tracks[0].decision.gain_db, 2.5);
  EXPECT_FLOAT_EQ(plans.tracks[0].targets.i, -17.5f);
  EXPECT_EQ(plans.tracks[0].encoding.bit_rate, 128u);
}

// Only an encoder that lands by the content, kept for a track that a check measures and
// asked for a rate, is held to the rate its input's packets have: an MP3 encoder lands where
// it is asked, a VBR MP3 has no rate to meet, and a track that is not checked or changes its
// codec has none to be held to.
TEST(TrackPlans, HoldToTheInputsRateOnlyAnEncoderThatLandsByTheContent) {
  struct Case {
    std::string what;
    FakeTrack track;
    std::string extension;
    bool check;
    bool vbr;
    std::uint32_t input_rate;
  };
  const std::vector<Case> cases{
      {"AAC kept", {-20, -8, 4, "aac", 128}, "m4a", true, false, 120},
      {"AAC not checked", {-20, -8, 4, "aac", 128}, "m4a", false, false, 0},
      {"AAC into an MP3", {-20, -8, 4, "aac", 128}, "mp3", true, false, 0},
      {"CBR MP3", {-20, -8, 4, "mp3", 128}, "mp3", true, false, 0},
      {"VBR MP3", {-20, -8, 4, "mp3", 128}, "mp3", true, true, 0},
  };
  const EncoderList listed{{"libmp3lame", "aac"}, {}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderRequest request;
    request.targets = Targets{-16, 6, -1};
    request.check = c.check;
    const FolderSettings settings = folder_settings(request, 1);
    const TracksMeasurement measurement = fake_measurement({c.track});
    InputFacts facts;
    facts.rates = {120};
    if (c.vbr) facts.mp3 = Mp3Layout{3, false, true, 4};
    const TrackPlans plans = plan_tracks(settings, measurement, *container_kind(c.extension),
                                         std::nullopt, facts, &listed);
    ASSERT_EQ(plans.tracks.size(), 1u);
    EXPECT_EQ(plans.tracks[0].action, TrackAction::Normalize);
    EXPECT_EQ(plans.tracks[0].input_rate, c.input_rate);
  }
}

// --skip-within holds its bound itself: a track exactly that far from I, at TP exactly, is
// within; so is one that its true peak holds within the bound of where it is.
TEST(TrackPlans, TellWhetherEveryTrackIsAlreadyWithin) {
  struct Case {
    double i;
    double tp;
    bool within;
    double held_gain = 0;  // the gain of one held by its true peak; 0 for none
  };
  const std::vector<Case> cases{{-16.5, -3, true},         {-15.5, -3, true},
                                {-16.51, -3, false},       {-16, -1, true},
                                {-16, -0.9, false},        {-19.3, -1.33, true, 0.33},
                                {-19.3, -1.6, false, 0.6}, {-19.3, -0.8, false, -0.2}};
  FolderRequest request;
  request.targets = Targets{-16, 6, -1};
  request.skip_within = 0.5;
  const FolderSettings settings = folder_settings(request, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.i) + " " + std::to_string(c.tp));
    TrackPlan plan;
    plan.action = TrackAction::Normalize;
    plan.targets = settings.targets;
    plan.input = MeteredTrack{c.i, c.tp + 0.05, 4, c.tp};
    if (c.held_gain != 0) plan.decision = TrackDecision{TrackMode::Linear, c.held_gain, true};
    EXPECT_EQ(already_within(settings, std::vector<TrackPlan>{plan}), c.within);
  }
}

}  // namespace
}  // namespace gainscout
