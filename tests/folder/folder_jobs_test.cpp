#include "folder/folder_jobs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folder/folder_fixture.hpp"
#include "folder/run_summary.hpp"
#include "system/file_lock.hpp"

namespace gainscout {
namespace {

using testing::FakeTrack;
using FolderJobsTest = testing::FolderFixture;

// A text with the test's folder as "ROOT" and every separator as "/" (on Windows, where the
// report escapes its backslashes too), so that the expected lines can be written out.
std::string rooted(std::string text, const std::string& root) {
  const auto replace = [&text](const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
      text.replace(at, from.size(), to);
    }
  };
  std::string escaped;
  for (char c : root) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  replace(escaped, "ROOT");
  replace(root, "ROOT");
  replace("\\\\", "/");
  replace("\\", "/");
  return text;
}

// Each way a file can end, as its lines for people and its report entry say it: both are
// rendered from the one value the file's steps return.
TEST_F(FolderJobsTest, SaysEachResultInItsLineAndItsReportEntry) {
  struct Case {
    std::string what;
    std::function<void(FolderRequest&)> ask;
    FakeTrack track;
    std::string name;
    bool measurable;
    std::string errors;
    std::string output;
    std::string report;
  };
  const std::vector<Case> cases{
      {"done, lossless",
       [](FolderRequest&) {},
       {-20, -8, 4, "flac", 0},
       "a.flac",
       true,
       "",
       "done: ROOT/in/a.flac -> ROOT/out/a.flac (I -16.0 LUFS, TP -4.0 dBTP)\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.flac\",\"output\":\"ROOT/out/a.flac\","
       "\"result\":\"done\",\"reason\":\"\",\"warnings\":[],\"tracks\":[{\"index\":0,"
       "\"stream\":\"0:0\",\"language\":\"\",\"title\":\"\",\"codec\":\"flac\",\"input_i\":-20,"
       "\"input_tp\":-8,\"input_lra\":4,\"action\":\"normalized\",\"mode\":\"linear\","
       "\"target_i\":-16,\"target_lra\":6,\"target_tp\":-1,\"gain_db\":4,\"limiter_tp\":null,"
       "\"output_i\":-16,\"output_tp\":-4,\"measured\":false,\"landing\":\"on-target\","
       "\"retries\":0}]}\n"},
      {"done, lossy",
       [](FolderRequest&) {},
       {-20, -8, 4, "mp3", 128},
       "a.mp3",
       true,
       "",
       "done: ROOT/in/a.mp3 -> ROOT/out/a.mp3 (I -16.0 LUFS, TP -4.0 dBTP)\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.mp3\",\"output\":\"ROOT/out/a.mp3\","
       "\"result\":\"done\",\"reason\":\"\",\"warnings\":[],\"tracks\":[{\"index\":0,"
       "\"stream\":\"0:0\",\"language\":\"\",\"title\":\"\",\"codec\":\"mp3\",\"input_i\":-20,"
       "\"input_tp\":-8,\"input_lra\":4,\"action\":\"normalized\",\"mode\":\"linear\","
       "\"target_i\":-16,\"target_lra\":6,\"target_tp\":-1,\"gain_db\":4,\"limiter_tp\":null,"
       "\"output_i\":-16,\"output_tp\":-4,\"measured\":true,\"landing\":\"on-target\","
       "\"retries\":0}]}\n"},
      {"held by its peak",
       [](FolderRequest&) {},
       {-30, -4, 4, "flac", 0},
       "a.flac",
       true,
       "",
       "done: ROOT/in/a.flac -> ROOT/out/a.flac (I -27.0 LUFS, TP -1.0 dBTP,"
       " 11.0 LU below I -16, held by its true peak)\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.flac\",\"output\":\"ROOT/out/a.flac\","
       "\"result\":\"done\",\"reason\":\"\",\"warnings\":[],\"tracks\":[{\"index\":0,"
       "\"stream\":\"0:0\",\"language\":\"\",\"title\":\"\",\"codec\":\"flac\",\"input_i\":-30,"
       "\"input_tp\":-4,\"input_lra\":4,\"action\":\"normalized\",\"mode\":\"linear\","
       "\"target_i\":-16,\"target_lra\":6,\"target_tp\":-1,\"gain_db\":2.99,\"limiter_tp\":null,"
       "\"output_i\":-27.01,\"output_tp\":-1.01,\"measured\":false,\"landing\":\"held-by-peak\","
       "\"retries\":0}]}\n"},
      {"copied",
       [](FolderRequest& r) { r.skip_within = 0.5; },
       {-16.2, -3, 4, "flac", 0},
       "a.flac",
       true,
       "",
       "copied: ROOT/in/a.flac -> ROOT/out/a.flac (I -16.2 LUFS, TP -3.0 dBTP,"
       " within 0.5 LU of I -16)\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.flac\",\"output\":\"ROOT/out/a.flac\","
       "\"result\":\"copied\",\"reason\":\"\",\"warnings\":[],\"tracks\":[{\"index\":0,"
       "\"stream\":\"0:0\",\"language\":\"\",\"title\":\"\",\"codec\":\"flac\","
       "\"input_i\":-16.2,\"input_tp\":-3,\"input_lra\":4,\"action\":\"copied\","
       "\"mode\":\"linear\",\"target_i\":-16,\"target_lra\":6,\"target_tp\":-1,\"gain_db\":0,"
       "\"limiter_tp\":null,\"output_i\":-16.2,\"output_tp\":-3,\"measured\":true,"
       "\"landing\":\"on-target\",\"retries\":0}]}\n"},
      {"ignored",
       [](FolderRequest& r) { r.audio = {"3"}; },
       {-20, -8, 4, "flac", 0},
       "a.flac",
       true,
       "",
       "ignored: ROOT/in/a.flac: -a 3 chooses none of its audio tracks: track 0\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.flac\",\"output\":\"ROOT/out/a.flac\","
       "\"result\":\"ignored\",\"reason\":\"-a 3 chooses none of its audio tracks: track 0\","
       "\"warnings\":[],\"tracks\":[]}\n"},
      {"failed",
       [](FolderRequest&) {},
       {-20, -8, 4, "flac", 0},
       "a.flac",
       false,
       "failed: ROOT/in/a.flac: ffmpeg cannot read the input: Invalid data found\n",
       "",
       "{\"schema\":3,\"input\":\"ROOT/in/a.flac\",\"output\":\"ROOT/out/a.flac\","
       "\"result\":\"failed\",\"reason\":\"ffmpeg cannot read the input: Invalid data found\","
       "\"warnings\":[],\"tracks\":[]}\n"},
      {"off target",
       [](FolderRequest&) {},
       {-20, -8, 4, "mp3", 128},
       "a.mp3",
       true,
       "",
       "off-target: ROOT/in/a.mp3 -> ROOT/out/a.mp3 (I -14.0 LUFS, TP -8.0 dBTP,"
       " off I -16 and TP -1 after 2 corrections)\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.mp3\",\"output\":\"ROOT/out/a.mp3\","
       "\"result\":\"off-target\",\"reason\":\"\",\"warnings\":[],\"tracks\":[{\"index\":0,"
       "\"stream\":\"0:0\",\"language\":\"\",\"title\":\"\",\"codec\":\"mp3\",\"input_i\":-20,"
       "\"input_tp\":-8,\"input_lra\":4,\"action\":\"normalized\",\"mode\":\"linear\","
       "\"target_i\":-16,\"target_lra\":6,\"target_tp\":-1,\"gain_db\":4,\"limiter_tp\":null,"
       "\"output_i\":-14,\"output_tp\":-8,\"measured\":true,\"landing\":\"off-target\","
       "\"retries\":2}]}\n"},
      {"judged by a preset",
       [](FolderRequest& r) {
         r.preset = &folder_presets()[0];
         r.targets = Targets{-23, 6, -1};
       },
       {-40, -2, 4, "flac", 0},
       "a.flac",
       true,
       "",
       "done: ROOT/in/a.flac -> ROOT/out/a.flac (I -39.0 LUFS, TP -1.0 dBTP,"
       " 16.0 LU below I -23, held by its true peak; not compliant with ebu-r128: I -39.0 LUFS,"
       " not within 0.5 LU of -23)\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.flac\",\"output\":\"ROOT/out/a.flac\","
       "\"result\":\"done\",\"reason\":\"\",\"warnings\":[],\"tracks\":[{\"index\":0,"
       "\"stream\":\"0:0\",\"language\":\"\",\"title\":\"\",\"codec\":\"flac\",\"input_i\":-40,"
       "\"input_tp\":-2,\"input_lra\":4,\"action\":\"normalized\",\"mode\":\"linear\","
       "\"target_i\":-23,\"target_lra\":6,\"target_tp\":-1,\"gain_db\":0.99,\"limiter_tp\":null,"
       "\"output_i\":-39.01,\"output_tp\":-1.01,\"measured\":false,\"landing\":\"held-by-peak\","
       "\"retries\":0,\"compliant\":false}],\"standard\":\"ebu-r128\",\"compliant\":false}\n"},
      {"dry run",
       [](FolderRequest& r) { r.dry_run = true; },
       {-20, -8, 4, "mp3", 128},
       "a.mp3",
       true,
       "",
       "measured: ROOT/in/a.mp3: I -20.0 LUFS, TP -8.0 dBTP,"
       " LRA 4.0 LU; would write ROOT/out/a.mp3 linearly,"
       " by a gain of +4.00 dB with libmp3lame at 128 kb/s\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.mp3\",\"output\":\"ROOT/out/a.mp3\","
       "\"result\":\"done\",\"reason\":\"\",\"warnings\":[],\"tracks\":[{\"index\":0,"
       "\"stream\":\"0:0\",\"language\":\"\",\"title\":\"\",\"codec\":\"mp3\",\"input_i\":-20,"
       "\"input_tp\":-8,\"input_lra\":4,\"action\":\"normalized\",\"mode\":\"linear\","
       "\"target_i\":-16,\"target_lra\":6,\"target_tp\":-1,\"gain_db\":4,\"limiter_tp\":null,"
       "\"output_i\":null,\"output_tp\":null,\"measured\":false,\"landing\":\"\","
       "\"retries\":0}]}\n"},
      {"check, compliant",
       [](FolderRequest& r) { r.check_only = true; },
       {-16.1, -3, 4, "flac", 0},
       "a.flac",
       true,
       "",
       "compliant: ROOT/in/a.flac (I -16.1 LUFS, TP -3.0 dBTP, LRA 4.0 LU)\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.flac\",\"output\":\"\",\"result\":\"checked\","
       "\"reason\":\"\",\"warnings\":[],\"tracks\":[{\"index\":0,\"stream\":\"0:0\","
       "\"language\":\"\",\"title\":\"\",\"codec\":\"flac\",\"input_i\":-16.1,\"input_tp\":-3,"
       "\"input_lra\":4,\"action\":\"checked\",\"mode\":\"\",\"target_i\":null,"
       "\"target_lra\":null,\"target_tp\":null,\"gain_db\":null,\"limiter_tp\":null,"
       "\"output_i\":null,\"output_tp\":null,\"measured\":false,\"landing\":\"\",\"retries\":0,"
       "\"compliant\":true}],\"standard\":\"targets\",\"compliant\":true}\n"},
      {"check, not compliant",
       [](FolderRequest& r) { r.check_only = true; },
       {-20, -0.5, 4, "flac", 0},
       "a.flac",
       true,
       "",
       "not compliant: ROOT/in/a.flac (I -20.0 LUFS, TP -0.5 dBTP, LRA 4.0 LU): I -20.0 LUFS,"
       " not within 0.5 LU of -16; TP -0.5 dBTP, above -1\n",
       "{\"schema\":3,\"input\":\"ROOT/in/a.flac\",\"output\":\"\",\"result\":\"checked\","
       "\"reason\":\"\",\"warnings\":[],\"tracks\":[{\"index\":0,\"stream\":\"0:0\","
       "\"language\":\"\",\"title\":\"\",\"codec\":\"flac\",\"input_i\":-20,\"input_tp\":-0.5,"
       "\"input_lra\":4,\"action\":\"checked\",\"mode\":\"\",\"target_i\":null,"
       "\"target_lra\":null,\"target_tp\":null,\"gain_db\":null,\"limiter_tp\":null,"
       "\"output_i\":null,\"output_tp\":null,\"measured\":false,\"landing\":\"\",\"retries\":0,"
       "\"compliant\":false}],\"standard\":\"targets\",\"compliant\":false}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.ask(request_);
    if (c.what == "off target") {
      // An encoder that lands at -14 LUFS whatever the gain: two corrections, then the best.
      fake_->encoder = [](const MeteredTrack& in, const PassTrack&, int) {
        MeteredTrack out = in;
        out.i = -14;
        return out;
      };
    }
    const MediaFile file = input(c.name, {c.track});
    if (!c.measurable) fake_->inputs.clear();
    const Run caught = run_all({file});
    EXPECT_EQ(rooted(caught.errors, root_.string()), c.errors);
    EXPECT_EQ(rooted(caught.output, root_.string()), c.output);
    EXPECT_EQ(rooted(caught.report, root_.string()), c.report);
  }
}

// The figures a track of an album's first full pass was written with, by its input's name.
std::map<std::string, std::vector<double>> first_gains(const std::vector<SecondPass>& passes) {
  std::map<std::string, std::vector<double>> gains;
  for (const SecondPass& pass : passes) {
    if (pass.seconds == 0) gains[pass.name].push_back(pass.tracks.at(0).decision.gain_db);
  }
  return gains;
}

// A standard that limits the short-term loudness has the input's and the output's highest
// short-term loudness in each track's entry, whether the run writes or only checks.
TEST_F(FolderJobsTest, ReportsTheShortTermLoudnessThatAStandardLimits) {
  for (const bool check_only : {false, true}) {
    SCOPED_TRACE(check_only ? "checked" : "written");
    TearDown();
    SetUp();
    request_.preset = &folder_presets()[1];
    request_.targets = Targets{-23, 6, -1};
    request_.check_only = check_only;
    // The fake meter puts the short-term loudness 2 LU above the track's level.
    const Run caught = run_all({input("a.flac", {{-30, -12, 4, "flac", 0}})});
    const std::string figures = check_only
                                    ? "\"input_max_short_term\":-28,\"output_max_short_term\":-28"
                                    : "\"input_max_short_term\":-28,\"output_max_short_term\":-21";
    EXPECT_NE(caught.report.find(figures), std::string::npos) << caught.report;
  }
}

// --check-only --album judges an album of several files as one programme, its pooled loudness
// and its highest true peak, in a line of its own; its tracks keep their own lines, and the
// status follows the albums (and the files that are no album's of several).
TEST_F(FolderJobsTest, ChecksAnAlbumAsOneProgramme) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, FakeTrack>> files;
    std::string album_line;
    std::vector<bool> verdicts;
    int status;
  };
  const std::vector<Case> cases{
      {"an album at I whose tracks are not",
       {{"x/a.flac", {-14.5, -6, 4, "flac", 0}}, {"x/b.flac", {-18.2, -8, 4, "flac", 0}}},
       "compliant: album ROOT/in/x (I -16.0 LUFS, TP -6.0 dBTP, 2 files)\n",
       {true},
       0},
      {"an album above TP",
       {{"x/a.flac", {-16, -0.5, 4, "flac", 0}}, {"x/b.flac", {-16, -3, 4, "flac", 0}}},
       "not compliant: album ROOT/in/x (I -16.0 LUFS, TP -0.5 dBTP, 2 files): TP -0.5 dBTP, "
       "above -1\n",
       {false},
       3},
      {"a folder of one file is that file", {{"y/a.flac", {-20, -6, 4, "flac", 0}}}, "", {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    request_.album = true;
    request_.check_only = true;
    std::vector<MediaFile> files;
    for (const auto& [name, track] : c.files) files.push_back(input(name, {track}));
    const Run caught = run_all(files);
    const std::string output = rooted(caught.output, root_.string());
    if (c.album_line.empty()) {
      EXPECT_EQ(output.find("album"), std::string::npos) << output;
    } else {
      EXPECT_EQ(output.substr(0, c.album_line.size()), c.album_line) << output;
    }
    EXPECT_EQ(caught.album_verdicts, c.verdicts);
    const FolderSettings decided = settings();
    const RunCounts counts = count_outcomes(caught.outcomes, MediaScan{}, caught.album_verdicts);
    EXPECT_EQ(exit_status(decided, counts, false), c.status);
  }
}

// With a preset, a written album is judged as one programme too, once its last file has ended:
// by its outputs' pooled loudness and their highest true peak, in a line of its own.
TEST_F(FolderJobsTest, JudgesAWrittenAlbumByThePreset) {
  struct Case {
    std::string what;
    FakeTrack loud;
    std::string line;
    std::vector<bool> verdicts;
  };
  const std::vector<Case> cases{
      {"on I",
       {-26, -12, 4, "flac", 0},
       "compliant with ebu-r128: album ROOT/in/x (I -23.0 LUFS, TP -7.5 dBTP, 2 files)\n",
       {true}},
      {"held below I by its peak",
       {-26, -2, 4, "flac", 0},
       "not compliant with ebu-r128: album ROOT/in/x (I -26.6 LUFS, TP -1.0 dBTP, 2 files): I "
       "-26.6 LUFS, not within 0.5 LU of -23\n",
       {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    request_.album = true;
    request_.preset = &folder_presets()[0];
    request_.targets = Targets{-23, 6, -1};
    const Run caught =
        run_all({input("x/a.flac", {c.loud}), input("x/b.flac", {{-30, -20, 4, "flac", 0}})});
    const std::string output = rooted(caught.output, root_.string());
    EXPECT_NE(output.find(c.line), std::string::npos) << output;
    // Judged by what was written, not by the inputs as a check judges them.
    EXPECT_EQ(output.find("compliant: album"), std::string::npos) << output;
    EXPECT_EQ(caught.album_verdicts, c.verdicts);
  }
}

TEST_F(FolderJobsTest, WritesAnAlbumOnceEveryFileIsMeasuredAtOneGain) {
  request_.album = true;
  const MediaFile big = input("album/big.flac", {{-20, -8, 4, "flac", 0}}, 60, 3000);
  const MediaFile failing = input("album/mid.flac", {{-20, -8, 4, "flac", 0}}, 60, 2000);
  const MediaFile small = input("album/small.flac", {{-24, -8, 4, "flac", 0}}, 60, 1000);
  fake_->inputs.erase(failing.source);
  std::size_t measured_at_first_write = 0;
  fake_->before_write = [&](const SecondPass&) -> std::optional<Failure> {
    if (measured_at_first_write == 0) measured_at_first_write = fake_->measured.size();
    return std::nullopt;
  };
  const Run caught = run_all({big, failing, small});
  // The largest first, and no write before the last measurement, the failed one among them.
  EXPECT_EQ(fake_->measured, (std::vector<std::string>{big.source, failing.source, small.source}));
  EXPECT_EQ(measured_at_first_write, 3u);
  // The blocks of both measured tracks pooled: -21.56 LUFS, brought to -16 by one gain.
  EXPECT_EQ(first_gains(fake_->passes), (std::map<std::string, std::vector<double>>{
                                            {big.source, {5.55}}, {small.source, {5.55}}}));
  EXPECT_NE(caught.errors.find("failed: " + failing.source), std::string::npos);
  EXPECT_NE(rooted(caught.report, root_.string())
                .find(R"("album":{"folder":"ROOT/in/album","input_i":-21.555,"gain_db":5.55,)"
                      R"("output_i":-16.005)"),
            std::string::npos)
      << caught.report;
  EXPECT_EQ(caught.outcomes[1].result, Result::Failed);
  // Each track lands on its album's level, not on I.
  EXPECT_NE(caught.report.find(R"("landing":"on-album-level")"), std::string::npos)
      << caught.report;
}

// --album-by tags: an album is the files that its tags name, in whatever folders; a file whose
// tags name none is written alone. The lines and the report name the album by its tags.
TEST_F(FolderJobsTest, MakesAnAlbumOfTheFilesItsTagsName) {
  request_.album = true;
  request_.album_by_tags = true;
  const MediaFile one = input("a/1.flac", {{-20, -8, 4, "flac", 0}}, 60, 3000);
  const MediaFile two = input("b/2.flac", {{-24, -8, 4, "flac", 0}}, 60, 1000);
  const MediaFile other = input("a/3.flac", {{-24, -8, 4, "flac", 0}}, 60, 2000);
  const MediaFile lone = input("a/4.flac", {{-24, -8, 4, "flac", 0}}, 60, 2000);
  fake_->albums[one.source] = {"Blue Train", "John Coltrane"};
  fake_->albums[two.source] = {"Blue Train", "John Coltrane"};
  fake_->albums[other.source] = {"Blue Train", "Lee Morgan"};
  const Run caught = run_all({one, two, other, lone}, 2);
  EXPECT_EQ(fake_->tag_readings, 4);
  // 1 and 2 pooled at -21.56 LUFS, one gain; 3 (another artist's album) and 4 each alone.
  EXPECT_EQ(first_gains(fake_->passes),
            (std::map<std::string, std::vector<double>>{{one.source, {5.55}},
                                                        {two.source, {5.55}},
                                                        {other.source, {6.98}},
                                                        {lone.source, {6.98}}}));
  EXPECT_NE(caught.output.find(R"(; album "Blue Train" by "John Coltrane", I -16.0 LUFS)"),
            std::string::npos)
      << caught.output;
  EXPECT_NE(caught.report.find(R"("album":{"title":"Blue Train","artist":"John Coltrane",)"),
            std::string::npos)
      << caught.report;
  // By folder, the tags are not read.
  request_.album_by_tags = false;
  fake_->tag_readings = 0;
  run_all({one, two});
  EXPECT_EQ(fake_->tag_readings, 0);
}

// An album that its highest true peak holds below I: each track is held with it.
TEST_F(FolderJobsTest, HoldsEachTrackWithItsAlbum) {
  request_.album = true;
  const Run caught = run_all({input("album/a.flac", {{-30, -2, 4, "flac", 0}}),
                              input("album/b.flac", {{-30, -12, 4, "flac", 0}})});
  EXPECT_EQ(first_gains(fake_->passes).size(), 2u);
  std::size_t held = 0;
  for (std::size_t at = caught.report.find(R"("landing":"held-with-album")");
       at != std::string::npos; at = caught.report.find(R"("landing":"held-with-album")", at + 1)) {
    ++held;
  }
  EXPECT_EQ(held, 2u) << caught.report;
}

TEST_F(FolderJobsTest, AimsAnAlbumsFirstTriesByWhatItsEncoderDid) {
  struct Case {
    std::string what;
    double seconds;
    std::size_t openings;
    std::vector<double> big;  // the gains of its passes
    std::vector<double> small;
  };
  const std::vector<Case> cases{
      // Long tracks: the first to be measured tries its opening while the album waits, and
      // every first try lands, aimed 0.8 LU past the album's gain (its pooled -20.89 LUFS
      // brought to -16 by 4.88 dB).
      {"openings", 60, 1, {5.68}, {5.68}},
      // Too short for an opening: the first try of the first track misses and is corrected,
      // and the next track's first try is aimed by what it found.
      {"first tries", 20, 0, {4.88, 5.68}, {5.68}},
      // Three openings long is long enough.
      {"openings of the shortest track that has them", 30, 1, {5.68}, {5.68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    request_.album = true;
    fake_->level_drift = -0.8;
    const MediaFile big = input("album/big.mp3", {{-20, -8, 4}}, c.seconds, 3000);
    const MediaFile small = input("album/small.mp3", {{-22, -8, 4}}, c.seconds, 1000);
    const Run caught = run_all({big, small});
    std::size_t openings = 0;
    for (const SecondPass& pass : fake_->passes) openings += pass.seconds > 0;
    EXPECT_EQ(openings, c.openings);
    if (c.openings > 0) {
      // Tried while the album waits for its last measurement, not before the first try.
      EXPECT_EQ(fake_->events,
                (std::vector<std::string>{"measure " + big.source, "opening " + big.source,
                                          "measure " + small.source, "write " + big.source,
                                          "write " + small.source}));
    }
    const auto gains = first_gains(fake_->passes);
    ASSERT_EQ(gains.size(), 2u);
    ASSERT_EQ(gains.at(big.source).size(), c.big.size());
    for (std::size_t at = 0; at < c.big.size(); ++at) {
      EXPECT_NEAR(gains.at(big.source)[at], c.big[at], 0.011) << at;
    }
    ASSERT_EQ(gains.at(small.source).size(), c.small.size());
    EXPECT_NEAR(gains.at(small.source)[0], c.small[0], 0.011);
    EXPECT_EQ(caught.outcomes[0].result, Result::Done);
    EXPECT_EQ(caught.outcomes[1].result, Result::Done);
  }
}

// An opening's true peak is bounded as the whole track's is, half a thousandth above the
// amplitude that the meter prints. On a quiet album, whose peaks print as a hundredth, that
// half thousandth is 0.4 dB: an encoder that moves no peak is seen to move none, and the first
// tries keep the gain that the album's peak holds it at.
TEST_F(FolderJobsTest, BoundsTheOpeningsPeakAsTheWholeTracks) {
  request_.album = true;
  const MediaFile big = input("album/big.mp3", {{-56, -40, 4}}, 60, 3000);
  const MediaFile small = input("album/small.mp3", {{-58, -46, 4}}, 60, 1000);
  // No summary line: the blocks' peak alone bounds each track.
  for (const MediaFile& file : {big, small}) {
    fake_->inputs[file.source].tracks[0].meter.summary_peak_db.reset();
  }
  const Run caught = run_all({big, small});
  EXPECT_EQ(fake_->events,
            (std::vector<std::string>{"measure " + big.source, "opening " + big.source,
                                      "measure " + small.source, "write " + big.source,
                                      "write " + small.source}));
  // The album's peak, 0.01 and so at most 0.0105 (-39.58 dBTP), holds it at 38.57 dB.
  EXPECT_EQ(first_gains(fake_->passes), (std::map<std::string, std::vector<double>>{
                                            {big.source, {38.57}}, {small.source, {38.57}}}));
  EXPECT_EQ(caught.outcomes[0].result, Result::Done);
  EXPECT_EQ(caught.outcomes[1].result, Result::Done);
}

// An opening that the check finds silent, or without a true peak, or gives nothing for, says
// nothing of its encoder: the opening is tried again before the album's first try, which is
// aimed by what that one found.
TEST_F(FolderJobsTest, LearnsNothingFromAnOpeningWithoutFigures) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string what;
    std::function<void(std::optional<MeteredTrack>&)> found;
  };
  const std::vector<Case> cases{
      {"silent", [inf](std::optional<MeteredTrack>& track) { track->i = -inf; }},
      {"no true peak",
       [](std::optional<MeteredTrack>& track) {
         track->tp = std::numeric_limits<double>::quiet_NaN();
       }},
      {"no figures", [](std::optional<MeteredTrack>& track) { track.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    request_.album = true;
    fake_->level_drift = -0.8;
    int checks = 0;
    fake_->on_check =
        [&](const std::string&,
            std::vector<std::optional<MeteredTrack>>& figures) -> std::optional<std::string> {
      if (checks++ == 0) c.found(figures.at(0));
      return std::nullopt;
    };
    const MediaFile big = input("album/big.mp3", {{-20, -8, 4}}, 60, 3000);
    const MediaFile small = input("album/small.mp3", {{-22, -8, 4}}, 60, 1000);
    const Run caught = run_all({big, small});
    EXPECT_EQ(fake_->events,
              (std::vector<std::string>{"measure " + big.source, "opening " + big.source,
                                        "measure " + small.source, "opening " + big.source,
                                        "write " + big.source, "write " + small.source}));
    const auto gains = first_gains(fake_->passes);
    ASSERT_EQ(gains.size(), 2u);
    ASSERT_EQ(gains.at(big.source).size(), 1u);
    EXPECT_NEAR(gains.at(big.source)[0], 5.68, 0.011);
    ASSERT_EQ(gains.at(small.source).size(), 1u);
    EXPECT_NEAR(gains.at(small.source)[0], 5.68, 0.011);
    EXPECT_EQ(caught.outcomes[0].result, Result::Done);
    EXPECT_EQ(caught.outcomes[1].result, Result::Done);
  }
}

TEST_F(FolderJobsTest, AnAlbumOfOneFileIsThatFileAlone) {
  request_.album = true;
  const MediaFile solo = input("solo/a.flac", {{-20, -8, 4, "flac", 0}});
  const Run caught = run_all({solo});
  EXPECT_EQ(first_gains(fake_->passes),
            (std::map<std::string, std::vector<double>>{{solo.source, {4}}}));
  EXPECT_EQ(caught.report.find("\"album\""), std::string::npos) << caught.report;
  EXPECT_EQ(caught.errors, "");
}

TEST_F(FolderJobsTest, PassesOverAFileThatAnotherRunWrites) {
  const MediaFile file = input("a.flac", {{-20, -8, 4, "flac", 0}});
  auto held = FileLock::take(lock_path(file_path(file.target)));
  ASSERT_TRUE(held);
  const Run caught = run_all({file});
  EXPECT_EQ(rooted(caught.output, root_.string()),
            "skipped: ROOT/in/a.flac: another run is writing ROOT/out/a.flac\n");
  EXPECT_NE(rooted(caught.report, root_.string())
                .find(R"("result":"skipped","reason":"another run is writing ROOT/out/a.flac")"),
            std::string::npos);
  EXPECT_TRUE(fake_->passes.empty());
}

TEST_F(FolderJobsTest, AFilterThatACheckFindsMissingStopsTheRun) {
  // Every file would fail alike: the first to fail ends the run, and no file is said.
  request_.check_only = true;
  const MediaFile a = input("a.flac", {{-20, -8, 4, "flac", 0}});
  const MediaFile b = input("b.flac", {{-20, -8, 4, "flac", 0}});
  fake_->inputs.clear();
  fake_->filter_listing = ToolListing{{"volume", "ametadata"}, {}};
  const Run caught = run_all({a, b});
  EXPECT_TRUE(group_->ended());
  EXPECT_EQ(fake_->measured.size(), 1u);
  EXPECT_EQ(caught.errors + caught.output + caught.report, "");
}

TEST_F(FolderJobsTest, NamesTheTracksOfAFileWithSeveral) {
  struct Case {
    std::string what;
    std::function<void(FolderRequest&)> ask;
    std::string output;
    std::vector<std::string> actions;  // of the report's tracks
  };
  const std::vector<Case> cases{
      {"the one normalized among two",
       [](FolderRequest& r) { r.audio = {"1"}; },
       "done: ROOT/in/two.mka -> ROOT/out/two.mka (track 1: I -16.0 LUFS, TP -3.0 dBTP)\n",
       {"copied", "normalized"}},
      {"both",
       [](FolderRequest&) {},
       "done: ROOT/in/two.mka -> ROOT/out/two.mka (track 0: I -16.0 LUFS, TP -4.0 dBTP; "
       "track 1: I -16.0 LUFS, TP -3.0 dBTP)\n",
       {"normalized", "normalized"}},
      {"a check of the one chosen",
       [](FolderRequest& r) {
         r.check_only = true;
         r.audio = {"0"};
       },
       "not compliant: ROOT/in/two.mka (track 0: I -20.0 LUFS, TP -8.0 dBTP, LRA 4.0 LU): "
       "track 0 I -20.0 LUFS, not within 0.5 LU of -16\n",
       {"checked", "copied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.ask(request_);
    const MediaFile file = input("two.mka", {{-20, -8, 4, "flac", 0}, {-30, -17, 4, "flac", 0}});
    const Run caught = run_all({file});
    EXPECT_EQ(rooted(caught.output, root_.string()), c.output);
    EXPECT_EQ(caught.errors, "");
    std::vector<std::string> actions;
    for (std::size_t at = 0; (at = caught.report.find("\"action\":\"", at)) != std::string::npos;) {
      at += 10;
      actions.push_back(caught.report.substr(at, caught.report.find('"', at) - at));
    }
    EXPECT_EQ(actions, c.actions);
  }
}

TEST_F(FolderJobsTest, TriesAnEncodersOpeningOncePerAlbum) {
  // The second file to be measured waits too, but its encoder's opening is known by then.
  request_.album = true;
  fake_->level_drift = -0.8;
  const MediaFile a = input("album/a.mp3", {{-20, -8, 4}}, 60, 3000);
  const MediaFile b = input("album/b.mp3", {{-21, -8, 4}}, 60, 2000);
  const MediaFile c = input("album/c.mp3", {{-22, -8, 4}}, 60, 1000);
  const Run caught = run_all({a, b, c});
  EXPECT_EQ(fake_->events, (std::vector<std::string>{"measure " + a.source, "opening " + a.source,
                                                     "measure " + b.source, "measure " + c.source,
                                                     "write " + a.source, "write " + b.source,
                                                     "write " + c.source}));
  for (const FileOutcome& outcome : caught.outcomes) EXPECT_EQ(outcome.result, Result::Done);
}

// An opening is tried where at least half of its blocks are above the gate, and not where fewer
// are: an opening of near silence would teach the encoder nothing.
TEST_F(FolderJobsTest, TriesAnOpeningThatIsHalfSound) {
  for (const auto& [blocks, tried] :
       std::vector<std::pair<std::size_t, bool>>{{50, true}, {49, false}}) {
    SCOPED_TRACE(blocks);
    TearDown();
    SetUp();
    request_.album = true;
    fake_->level_drift = -0.8;
    const MediaFile big = input("album/big.mp3", {{-20, -8, 4}}, 60, 3000);
    const MediaFile small = input("album/small.mp3", {{-22, -8, 4}}, 60, 1000);
    fake_->inputs[big.source].tracks[0].meter.opening_blocks = blocks;
    run_all({big, small});
    const bool opened = std::find(fake_->events.begin(), fake_->events.end(),
                                  "opening " + big.source) != fake_->events.end();
    EXPECT_EQ(opened, tried);
  }
}

TEST_F(FolderJobsTest, CountsOnlyAJudgedFileAsNotCompliant) {
  // A file that a check could not measure failed; it is not also not compliant.
  request_.check_only = true;
  const MediaFile judged = input("a.flac", {{-20, -8, 4, "flac", 0}});
  const MediaFile failing = input("b.flac", {{-20, -8, 4, "flac", 0}});
  fake_->inputs.erase(failing.source);
  const Run caught = run_all({judged, failing});
  EXPECT_EQ(caught.outcomes[0].compliant, false);
  EXPECT_EQ(caught.outcomes[1].result, Result::Failed);
  EXPECT_EQ(caught.outcomes[1].compliant, std::nullopt);
}

TEST_F(FolderJobsTest, TriesTheOpeningOfAnEncoderThatTheWaitDidNotTeach) {
  // The first file's opening teaches the album's MP3 encoder; the last file's AAC encoder is
  // tried just before its first try.
  request_.album = true;
  fake_->level_drift = -0.8;
  const MediaFile big = input("album/big.mp3", {{-20, -8, 4}}, 60, 3000);
  const MediaFile small = input("album/small.m4a", {{-22, -8, 4, "aac", 128}}, 60, 1000);
  run_all({big, small});
  EXPECT_EQ(fake_->events,
            (std::vector<std::string>{"measure " + big.source, "opening " + big.source,
                                      "measure " + small.source, "write " + big.source,
                                      "opening " + small.source, "write " + small.source}));
}

TEST_F(FolderJobsTest, ADryRunOfAnAlbumWritesNothing) {
  request_.album = true;
  request_.dry_run = true;
  const MediaFile big = input("album/big.mp3", {{-20, -8, 4}}, 60, 3000);
  const MediaFile small = input("album/small.mp3", {{-22, -8, 4}}, 60, 1000);
  const Run caught = run_all({big, small});
  EXPECT_TRUE(fake_->passes.empty());
  EXPECT_EQ(caught.outcomes[0].result, Result::Done);
}

}  // namespace
}  // namespace gainscout
