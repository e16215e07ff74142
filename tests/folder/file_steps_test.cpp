#include "folder/file_steps.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "folder/fake_media_tools.hpp"
#include "folder/file_lines.hpp"
#include "folder/folder_fixture.hpp"
#include "folder/folder_jobs.hpp"

namespace gainscout {
namespace {

namespace fs = std::filesystem;
using testing::FakeMediaTools;
using FileStepsTest = testing::FolderFixture;

// An encoder that lands each pass at the levels given, in turn, by the gain's distance from the
// input's level.
FakeMediaTools::Encoder landing_at(std::vector<double> errors) {
  return [errors](const MeteredTrack& input, const PassTrack& track, int pass) {
    MeteredTrack output = input;
    output.i = input.i + track.decision.gain_db + errors.at(static_cast<std::size_t>(pass));
    output.tp = input.tp + track.decision.gain_db;
    output.shown_tp = output.tp;
    return output;
  };
}

TEST_F(FileStepsTest, CorrectsALossyTrackUntilItLands) {
  const double nan = std::nan("");
  struct Case {
    std::string what;
    std::vector<double> errors;  // of each pass, LU from where its gain puts it
    std::vector<double> gains;   // of each pass that encodes; NaN for one that copies
    Result result;
    int retries;
    double output_i;
  };
  const std::vector<Case> cases{
      {"on target at once", {-0.3}, {4}, Result::Done, 0, -16.3},
      {"one correction by the error", {-0.8, -0.8}, {4, 4.8}, Result::Done, 1, -16},
      // Two tries on either side of I: the next goes where the line through them meets I
      // (4.43), not by the second's error alone (4.1).
      {"across I", {-0.8, -0.1, 0}, {4, 4.8, 4.43}, Result::Done, 2, -15.57},
      // After a try that came out worse, halfway back toward the best; then the best is
      // gathered from the first try.
      {"worse, then halfway", {0.8, 2.3, 1.5}, {4, 3.2, 3.6, nan}, Result::OffTarget, 2, -15.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    fake_->encoder = landing_at(c.errors);
    const MediaFile file = input("a.mp3", {{-20, -8, 4}});
    const FileResult result = run(file);
    EXPECT_EQ(result.result, c.result);
    const std::vector<double> passed = gains();
    ASSERT_EQ(passed.size(), c.gains.size());
    for (std::size_t at = 0; at < passed.size(); ++at) {
      if (std::isnan(c.gains[at])) {
        EXPECT_TRUE(std::isnan(passed[at])) << at;
      } else {
        EXPECT_NEAR(passed[at], c.gains[at], 1e-9) << at;
      }
    }
    ASSERT_EQ(result.tracks.size(), 1u);
    EXPECT_EQ(result.tracks[0].retries, c.retries);
    EXPECT_NEAR(result.tracks[0].output->i, c.output_i, 0.05);
    EXPECT_EQ(outputs(), std::vector<std::string>{"a.mp3"});
  }
}

TEST_F(FileStepsTest, GathersEachTracksBestTryIntoOneFile) {
  // Track 0 lands at once; track 1 comes out worse on every correction, so its best is the
  // first try while track 0 was copied along: a last pass takes each from where it is.
  fake_->encoder = [](const MeteredTrack& input, const PassTrack& track, int pass) {
    MeteredTrack output = input;
    const double error = track.encoding.bit_rate == 128
                             ? 0.1
                             : std::vector{0.8, 2.3, 1.5}.at(static_cast<std::size_t>(pass));
    output.i = input.i + track.decision.gain_db + error;
    return output;
  };
  const MediaFile file = input("two.mka", {{-20, -8, 4, "mp3", 128}, {-20, -8, 4, "mp3", 96}});
  const FileResult result = run(file);
  EXPECT_EQ(result.result, Result::OffTarget);
  const std::vector<SecondPass> passes = fake_->full_passes();
  ASSERT_EQ(passes.size(), 4u);
  // The corrections write track 1 alone, copying track 0 from the try that holds its best.
  EXPECT_EQ(passes[1].tracks[0].source, (TrackSource{false, 1}));
  EXPECT_TRUE(passes[1].tracks[1].source.encode);
  EXPECT_EQ(passes[2].tracks[0].source, (TrackSource{false, 2}));
  EXPECT_EQ(passes[3].tracks[0].source, (TrackSource{false, 3}));
  EXPECT_EQ(passes[3].tracks[1].source, (TrackSource{false, 1}));
  EXPECT_EQ(passes[3].tries.size(), 3u);
  EXPECT_EQ(result.tracks[1].retries, 2);
  EXPECT_NEAR(result.tracks[1].output->i, -15.2, 1e-9);
  EXPECT_EQ(outputs(), std::vector<std::string>{"two.mka"});
}

TEST_F(FileStepsTest, AsksAnEncoderThatMissedTheRateOnceMoreOrKeepsItsFirstTry) {
  // AAC lands by the content: at 80% of what it is asked, its output is asked once more for
  // the input's rate.
  fake_->rate = [](std::uint32_t asked) { return asked * 4 / 5; };
  MediaFile file = input("a.m4a", {{-16, -8, 4, "aac", 128}});
  FileResult result = run(file);
  EXPECT_EQ(result.result, Result::Done);
  std::vector<SecondPass> passes = fake_->full_passes();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].tracks[0].encoding.bit_rate, 128u);
  EXPECT_EQ(passes[1].tracks[0].encoding.bit_rate, 161u);
  EXPECT_TRUE(result.warnings.empty());

  // An encoder that refuses the corrected rate: the first try is kept, and said so.
  TearDown();
  SetUp();
  fake_->rate = [](std::uint32_t asked) { return asked * 4 / 5; };
  fake_->before_write = [](const SecondPass& pass) -> std::optional<Failure> {
    if (pass.tracks[0].encoding.bit_rate > 128) return Failure{"the second pass (ffmpeg) ended"};
    return std::nullopt;
  };
  file = input("a.m4a", {{-16, -8, 4, "aac", 128}});
  result = run(file);
  EXPECT_EQ(result.result, Result::Done);
  EXPECT_EQ(fake_->full_passes().size(), 2u);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].text,
            "the encoder did not take 161 kb/s, so the track is kept as it was first written");
  EXPECT_EQ(outputs(), std::vector<std::string>{"a.m4a"});

  // An output whose packets cannot be read for their rate is kept as it was written: its rate
  // is not known to have missed.
  TearDown();
  SetUp();
  fake_->rate = [](std::uint32_t asked) { return asked * 4 / 5; };
  fake_->written_rates_unread = true;
  result = run(input("unread.m4a", {{-16, -8, 4, "aac", 128}}));
  EXPECT_EQ(result.result, Result::Done);
  EXPECT_EQ(fake_->full_passes().size(), 1u);

  // An input whose packets cannot be read for their rate gives its output none to meet.
  TearDown();
  SetUp();
  fake_->rate = [](std::uint32_t asked) { return asked * 4 / 5; };
  fake_->input_rates_unread = true;
  result = run(input("unread.m4a", {{-16, -8, 4, "aac", 128}}));
  EXPECT_EQ(result.result, Result::Done);
  EXPECT_EQ(fake_->full_passes().size(), 1u);

  // A file of one second is held to its rate as much.
  TearDown();
  SetUp();
  fake_->rate = [](std::uint32_t asked) { return asked * 4 / 5; };
  result = run(input("short.m4a", {{-16, -8, 4, "aac", 128}}, 1));
  EXPECT_EQ(result.result, Result::Done);
  EXPECT_EQ(fake_->full_passes().size(), 2u);
}

TEST_F(FileStepsTest, LeavesNothingBehindWhenEndedOrWhenTheInputChanges) {
  struct Case {
    std::string what;
    int at_pass;  // the pass during which it happens
    bool interrupt;
    Result result;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"interrupted in the first pass", 0, true, Result::Interrupted, ""},
      {"interrupted in a correction", 1, true, Result::Interrupted, ""},
      {"the input changed before the rename", 1, false, Result::Failed,
       "the input changed while it was being normalized, so nothing is written; a new run "
       "takes it as it is then"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    fake_->level_drift = -0.8;
    const MediaFile file = input("a.mp3", {{-20, -8, 4}});
    int pass = 0;
    fake_->before_write = [&](const SecondPass&) -> std::optional<Failure> {
      if (pass++ != c.at_pass) return std::nullopt;
      if (c.interrupt) {
        group_->end_all();
      } else {
        std::ofstream(file.source, std::ios::app) << "more";
      }
      return std::nullopt;
    };
    const FileResult result = run(file);
    EXPECT_EQ(result.result, c.result);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_TRUE(outputs().empty()) << outputs().front();
  }
}

// The finished try of a file whose input changed is removed with the rest; one that cannot be
// removed (a folder that is not empty has taken its name) is said once, as any other try is.
TEST_F(FileStepsTest, SaysOnceThatTheFinishedTryCannotBeRemoved) {
  const MediaFile file = input("a.mp3", {{-20, -8, 4}});
  fake_->on_check = [&file](
                        const std::string& written,
                        std::vector<std::optional<MeteredTrack>>&) -> std::optional<std::string> {
    fs::remove(written);
    fs::create_directories(fs::path(written) / "held");
    std::ofstream(file.source, std::ios::app) << "more";
    return std::nullopt;
  };
  const FileResult result = run(file);
  EXPECT_EQ(result.result, Result::Failed);
  EXPECT_EQ(result.reason,
            "the input changed while it was being normalized, so nothing is written; a new run "
            "takes it as it is then");
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_TRUE(result.warnings[0].text.starts_with("cannot remove the partial file "))
      << result.warnings[0].text;
  EXPECT_FALSE(fs::exists(file.target));
}

// Each track is held to the rate that its own packets have: two AAC tracks that land at the
// rates they were asked are written once, each at its own.
TEST_F(FileStepsTest, HoldsEachTrackToTheRateOfItsOwnPackets) {
  const MediaFile file = input("two.m4a", {{-16, -8, 4, "aac", 128}, {-16, -8, 4, "aac", 96}});
  const FileResult result = run(file);
  EXPECT_EQ(result.result, Result::Done);
  const std::vector<SecondPass> passes = fake_->full_passes();
  ASSERT_EQ(passes.size(), 1u);
  ASSERT_EQ(passes[0].tracks.size(), 2u);
  EXPECT_EQ(passes[0].tracks[0].encoding.bit_rate, 128u);
  EXPECT_EQ(passes[0].tracks[1].encoding.bit_rate, 96u);
  EXPECT_TRUE(result.warnings.empty());
}

// A file none of whose tracks could be measured has no verdict, not a compliant one; one whose
// tracks all meet the standard is compliant, and a track that misses makes the file miss.
TEST(JudgeTracks, GivesAVerdictOnlyOfTracksThatWereJudged) {
  const DeliveryStandard standard{-16, 1, -1, std::nullopt};
  std::vector<TrackResult> tracks(2);
  EXPECT_EQ(judge_tracks(standard, tracks, {std::nullopt, std::nullopt}), std::nullopt);
  EXPECT_EQ(judge_tracks(std::nullopt, tracks, {MeteredTrack{-16, -2, 5, -2}, std::nullopt}),
            std::nullopt);
  const auto met = judge_tracks(standard, tracks, {MeteredTrack{-16, -2, 5, -2}, std::nullopt});
  ASSERT_TRUE(met);
  EXPECT_TRUE(met->compliant);
  const auto missed =
      judge_tracks(standard, tracks, {MeteredTrack{-16, -2, 5, -2}, MeteredTrack{-12, -2, 5, -2}});
  ASSERT_TRUE(missed);
  EXPECT_FALSE(missed->compliant);
}

// A lossy input's packets are read for its rate only where its duration is known and more than
// nothing: the rate is their bytes over that duration.
TEST_F(FileStepsTest, AsksTheRateOfPacketsOnlyOverADuration) {
  run(input("none.mp3", {{-16, -8, 4, "mp3", 0}}, 0));
  EXPECT_TRUE(fake_->rate_durations.empty());
  run(input("some.mp3", {{-16, -8, 4, "mp3", 0}}, 0.5));
  EXPECT_EQ(fake_->rate_durations.front(), 0.5);
  EXPECT_TRUE(std::all_of(fake_->rate_durations.begin(), fake_->rate_durations.end(),
                          [](double duration) { return duration > 0; }));
}

// An output that the check cannot measure is kept as it was written, saying so; it is not
// measured again (a second check here would find it off target).
TEST_F(FileStepsTest, KeepsATryThatTheCheckCannotMeasure) {
  fake_->level_drift = -0.8;
  int checks = 0;
  fake_->on_check = [&checks](
                        const std::string&,
                        std::vector<std::optional<MeteredTrack>>&) -> std::optional<std::string> {
    if (checks++ > 0) return std::nullopt;
    return "ffmpeg cannot read it";
  };
  const FileResult result = run(input("a.mp3", {{-20, -8, 4}}));
  EXPECT_EQ(result.result, Result::Done);
  EXPECT_EQ(fake_->checked.size(), 1u);
  EXPECT_EQ(fake_->full_passes().size(), 1u);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].text,
            "the output could not be measured, so it is not checked: ffmpeg cannot read it");
  ASSERT_EQ(result.tracks.size(), 1u);
  EXPECT_FALSE(result.tracks[0].measured);
  EXPECT_EQ(outputs(), std::vector<std::string>{"a.mp3"});
}

// A file already within --skip-within is copied byte for byte: the tracks that it judged are
// copied whole, at their input's figures; a track that -a did not choose is merely unchanged.
TEST_F(FileStepsTest, CopiesAFileAlreadyWithinAsItIs) {
  request_.skip_within = 0.5;
  request_.audio = {"eng"};
  testing::FakeTrack english{-16.2, -3, 4, "flac", 0};
  english.language = "eng";
  testing::FakeTrack french{-30, -3, 4, "flac", 0};
  french.language = "fra";
  const MediaFile file = input("two.mka", {english, french}, 60, 1234);
  const FileResult result = run(file);
  EXPECT_EQ(result.result, Result::Copied);
  EXPECT_TRUE(fake_->passes.empty());
  ASSERT_EQ(result.tracks.size(), 2u);
  EXPECT_EQ(result.tracks[0].role, TrackRole::CopiedWhole);
  EXPECT_TRUE(result.tracks[0].measured);
  ASSERT_TRUE(result.tracks[0].output);
  EXPECT_DOUBLE_EQ(result.tracks[0].output->i, -16.2);
  EXPECT_EQ(result.tracks[1].role, TrackRole::Unchanged);
  EXPECT_FALSE(result.tracks[1].measured);
  EXPECT_FALSE(result.tracks[1].output);
  EXPECT_EQ(outputs(), std::vector<std::string>{"two.mka"});
  EXPECT_EQ(fs::file_size(file.target), 1234u);
}

// An Ogg or Opus output carries the input's front cover (or else its first picture) as its
// picture tag; a picture of 64 MiB or more is not read, and is dropped, saying so.
TEST_F(FileStepsTest, CarriesTheCoverArtIntoAnOpusOutputUpTo64MiB) {
  struct Case {
    std::string what;
    std::size_t bytes;
    bool carried;
  };
  const std::vector<Case> cases{
      {"a picture of a few bytes", 1000, true},
      {"a picture of 64 MiB", std::size_t{64} << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const MediaFile file = input("a.opus", {{-20, -8, 4, "opus", 96}});
    fake_->inputs[file.source].input.pictures = {{"0:1", "png", 10, 10, "", "Cover (back)"},
                                                 {"0:2", "mjpeg", 600, 600, "", "Cover (front)"}};
    fake_->pictures[file.source] = std::string(c.bytes, '\x55');
    fake_->inputs[file.source].input.audio[0].sample_rate = 48000;  // as Opus decodes
    const FileResult result = run(file);
    EXPECT_EQ(result.result, Result::Done) << result.reason;
    ASSERT_FALSE(fake_->passes.empty());
    EXPECT_EQ(!fake_->passes[0].cover.empty(), c.carried);
    if (c.carried) {
      EXPECT_TRUE(result.warnings.empty());
    } else {
      ASSERT_EQ(result.warnings.size(), 1u);
      EXPECT_EQ(result.warnings[0].text,
                "its cover art (mjpeg) cannot be carried into the output, so it is dropped");
    }
    // The metadata file that held it goes with the tries.
    EXPECT_EQ(outputs(), std::vector<std::string>{"a.opus"});
  }
}

// A dynamic track is kept only where it lands better than its one gain would: one that its
// dynamic tries leave far below I, or above TP, is written at that gain, saying why. At -27
// LUFS and TP -9.5, one gain holds it at -18.5 for TP -1.
TEST_F(FileStepsTest, WritesLinearlyADynamicTrackThatOneGainDoesBetter) {
  struct Case {
    std::string what;
    double dynamic_i;  // where every dynamic try lands, whatever its gain
    double dynamic_tp;
    TrackMode kept;
    double output_i;
    std::string warning;
  };
  const std::vector<Case> cases{
      {"far below I", -32.1, -9.0, TrackMode::Linear, -18.5,
       "loudnorm's dynamic mode landed it at I -32.1 LUFS, TP -9.0 dBTP, further from I -16 "
       "than one gain, so it is written linearly"},
      {"above TP", -16.0, 0.5, TrackMode::Linear, -18.5,
       "loudnorm's dynamic mode landed it at I -16.0 LUFS, TP 0.5 dBTP, above TP -1, so it is "
       "written linearly"},
      {"on target", -16.2, -1.5, TrackMode::Dynamic, -16.2, ""},
      {"off target, but nearer I than one gain", -17.0, -1.2, TrackMode::Dynamic, -17.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    request_.dynamic = true;
    fake_->encoder = [&c](const MeteredTrack& input, const PassTrack& track, int) {
      MeteredTrack output = input;
      if (track.decision.mode == TrackMode::Dynamic) {
        output.i = c.dynamic_i;
        output.tp = c.dynamic_tp;
      } else {
        output.i = input.i + track.decision.gain_db;
        output.tp = input.tp + track.decision.gain_db;
      }
      output.shown_tp = output.tp;
      return output;
    };
    const FileResult result = run(input("a.flac", {{-27, -9.5, 4, "flac", 0}}));
    ASSERT_EQ(result.tracks.size(), 1u);
    EXPECT_EQ(result.tracks[0].decision.mode, c.kept);
    ASSERT_TRUE(result.tracks[0].output);
    EXPECT_NEAR(result.tracks[0].output->i, c.output_i, 0.05);
    if (c.warning.empty()) {
      EXPECT_TRUE(result.warnings.empty());
    } else {
      ASSERT_EQ(result.warnings.size(), 1u);
      EXPECT_EQ(result.warnings[0].text, c.warning);
      EXPECT_EQ(result.result, Result::Done);
      EXPECT_EQ(result.tracks[0].landing, Landing::HeldByPeak);
      EXPECT_EQ(outputs(), std::vector<std::string>{"a.flac"});
    }
  }
}

// The tries and the cover that an ended run left beside an output go before the file is
// written again; nothing of them is left after it.
TEST_F(FileStepsTest, RemovesTheTriesOfAnEndedRun) {
  const MediaFile file = input("a.mp3", {{-20, -8, 4}});
  for (const char* name : {".a.partial.mp3", ".a.partial-2.mp3", ".a.partial-3.mp3",
                           ".a.partial-4.mp3", ".a.mp3.cover"}) {
    std::ofstream(root_ / "out" / name) << "left";
  }
  const FileResult result = run(file);
  EXPECT_EQ(result.result, Result::Done) << result.reason;
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(outputs(), std::vector<std::string>{"a.mp3"});
}

// With no log of outputs (a folder written by a run that kept none), the settings tag in an
// output tells whether it is this program's and whether it is done; one without the tag is
// not replaced.
TEST_F(FileStepsTest, AsksTheTagOfAnOutputThatNoLogKnows) {
  struct Case {
    std::string what;
    std::optional<std::string> tag;  // "" for this run's settings
    bool newer;                      // the output is newer than its input
    Result result;
    std::string redo;  // what the redo line says after "redo: INPUT: OUTPUT"
    bool logged;
  };
  const std::string other = "I=-18 LRA=6 TP=-1 linear";
  const std::vector<Case> cases{
      {"other settings", other, true, Result::Done,
       " was made with I=-18 LRA=6 TP=-1 linear, not I=-16 LRA=6 TP=-1 linear\n", true},
      {"these settings: up to date, and known from now on", "", true, Result::Skipped, "", true},
      {"these settings, but the input changed since", "", false, Result::Done, "", true},
      {"no tag: not ours", std::nullopt, true, Result::Failed, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    MediaFile file = input("a.flac", {{-20, -8, 4, "flac", 0}});
    std::ofstream(file.target) << "written before";
    const auto input_time = fs::last_write_time(file.source);
    fs::last_write_time(file.target, input_time + std::chrono::seconds(c.newer ? 5 : -5));
    file.before = OutputBefore::ByTag;
    const FolderSettings decided = settings();
    if (c.tag) fake_->recorded[file.target] = c.tag->empty() ? decided.record : *c.tag;
    log_ = std::make_unique<OutputLog>(OutputLog::read(root_ / "out"));
    FileSteps steps(decided, *fake_, *group_, {}, log_.get());
    auto measured = steps.measure(file, 0);
    const FileResult result =
        measured ? steps.write(file, 0, measured.value(), nullptr) : measured.error();
    EXPECT_EQ(result.result, c.result);
    if (measured) {
      EXPECT_EQ(measured.value().said,
                c.redo.empty() ? "" : "redo: " + file.source + ": " + file.target + c.redo);
    }
    if (c.result == Result::Failed) {
      EXPECT_EQ(result.reason, "its output " + file.target +
                                   " is a file that gainscout-folder did not write, so it is "
                                   "not replaced: move it away, or give --force to replace it");
      EXPECT_EQ(fake_->passes.size(), 0u);
    }
    if (c.result == Result::Skipped) {
      EXPECT_TRUE(result.quiet);
    }
    const OutputLog after = OutputLog::read(root_ / "out");
    const LoggedOutput* logged = after.find("a.flac");
    ASSERT_EQ(logged != nullptr, c.logged);
    if (!logged) continue;
    EXPECT_EQ(logged->output, file_state(file.target));
    EXPECT_EQ(logged->input, file_state(file.source));
    EXPECT_EQ(logged->settings, decided.record);
  }
}

// A file at an output's place that the log does not know, or that changed since it was written,
// is not replaced: the file fails before it is measured.
TEST_F(FileStepsTest, DoesNotReplaceAnOutputThatIsNotOurs) {
  struct Case {
    OutputBefore before;
    std::string why;
  };
  const std::vector<Case> cases{
      {OutputBefore::NotOurs, " is a file that gainscout-folder did not write"},
      {OutputBefore::ChangedSince, " has changed since gainscout-folder wrote it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    MediaFile file = input("a.flac", {{-20, -8, 4, "flac", 0}});
    std::ofstream(file.target) << "someone's";
    file.before = c.before;
    const FileResult result = run(file);
    EXPECT_EQ(result.result, Result::Failed);
    EXPECT_EQ(result.reason, "its output " + file.target + c.why +
                                 ", so it is not replaced: move it away, or give --force to "
                                 "replace it");
    EXPECT_TRUE(fake_->measured.empty());
    EXPECT_TRUE(fake_->passes.empty());
  }
}

// An output whose container this ffmpeg has no muxer for fails before it is measured; with the
// muxer listed (or no list to go by), it is written.
TEST_F(FileStepsTest, FailsAnOutputThatThisFfmpegCannotMux) {
  struct Case {
    std::vector<std::string> muxers;
    Result result;
    std::string reason;
  };
  const std::vector<Case> cases{
      {{"mp3", "wav"}, Result::Failed, "this ffmpeg cannot write flac files: it has no flac muxer"},
      {{"mp3", "flac"}, Result::Done, ""},
      {{}, Result::Done, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TearDown();
    SetUp();
    const MediaFile file = input("a.flac", {{-20, -8, 4, "flac", 0}});
    const FolderSettings decided = settings();
    FileSteps steps(decided, *fake_, *group_, c.muxers, nullptr);
    const FileResult result = steps.run(file, 0);
    EXPECT_EQ(result.result, c.result);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(fake_->measured.size(), c.result == Result::Failed ? 0u : 1u);
  }
}

// An output that cannot be added to the log of outputs is written all the same, and the
// warning says what a later run will make of it.
TEST_F(FileStepsTest, SaysWhenTheLogOfOutputsCannotBeWritten) {
  log_ = std::make_unique<OutputLog>(OutputLog::of_text(root_ / "out", ""));
  fs::create_directories(log_->path());
  const FileResult result = run(input("a.flac", {{-20, -8, 4, "flac", 0}}));
  EXPECT_EQ(result.result, Result::Done);
  ASSERT_EQ(result.warnings.size(), 1u);
  // The system's reason in the middle, in its own words.
  const std::string& text = result.warnings[0].text;
  EXPECT_TRUE(text.starts_with("it is not in the log of outputs " + log_->path().string() + " ("))
      << text;
  EXPECT_TRUE(
      text.ends_with("), so a later run takes its output for another's and does not "
                     "replace it without --force"))
      << text;
  EXPECT_TRUE(fs::exists(root_ / "out" / "a.flac"));
}

// What the log says of an output written with other settings is said when it is written again.
TEST_F(FileStepsTest, SaysWhatOtherSettingsTheLogRecords) {
  MediaFile file = input("a.wav", {{-20, -8, 4, "pcm_s16le", 0}});
  file.recorded = "I=-18 LRA=6 TP=-1 linear";
  file.redo = true;
  const FolderSettings decided = settings();
  FileSteps steps(decided, *fake_, *group_, {});
  auto measured = steps.measure(file, 0);
  ASSERT_TRUE(measured);
  EXPECT_EQ(measured.value().said, "redo: " + file.source + ": " + file.target +
                                       " was made with I=-18 LRA=6 TP=-1 linear, not I=-16 "
                                       "LRA=6 TP=-1 linear\n");
  EXPECT_TRUE(measured.value().redo);
}

}  // namespace
}  // namespace gainscout
