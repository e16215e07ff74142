/*
 * Checks how a folder request and a processor count become settings: how many jobs run, which
 * standard judges a file, and which analyses the decode carries. The tables drive folder_settings
 * one request at a time, and the last test goes a step further, handing the resulting standard to
 * standard_misses with made-up tracks. The tests share no state, but the two on standards pick
 * presets by position, so they depend on the order of folder_presets().
 */
#include "folder/folder_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace gainscout {
namespace {

TEST(FolderSettings, DecidesTheJobsOnce) {
  struct Case {
    std::size_t asked;  // -j; 0 for none
    std::size_t processors;
    std::size_t jobs;
  };
  // More ffmpegs than twice the processors only share them; none asked: one a processor.
  const std::vector<Case> cases{{0, 4, 4}, {0, 0, 1}, {1, 4, 1}, {3, 4, 3},
                                {9, 4, 8}, {8, 4, 8}, {5, 1, 2}};
  // With 4 processors the cap is 2 * 4 = 8, so 9 asked gives 8 while 8 and 3 pass unchanged. A
  // processor count of 0 still has to give one job, or nothing would run.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked) + " on " + std::to_string(c.processors));
    FolderRequest request;
    request.jobs = c.asked;
    EXPECT_EQ(folder_settings(request, c.processors).jobs, c.jobs);
  }
  // On this machine: a file a processor that the system counts, and up to twice as many asked.
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  // hardware_concurrency() may return 0 when the count is unknown; the max with 1 above keeps the
  // expected figure in step with the {0, 0, 1} row.
  FolderRequest request;
  EXPECT_EQ(folder_settings(request).jobs, processors);
  request.jobs = 9999;
  EXPECT_EQ(folder_settings(request).jobs, 2 * processors);
}

TEST(FolderSettings, DecidesTheStandardAndWhatTheDecodeRuns) {
  struct Case {
    std::string what;
    const Preset* preset;
    bool check_only;
    bool dynamic;
    // Empty where no standard is expected, as when neither a preset nor a check is asked for.
    std::optional<double> standard_i;
    std::string name;
    std::string key;
    std::optional<double> short_term_limit;
    bool loudnorm;
  };
  const Preset* r128 = &folder_presets()[0];
  const Preset* s1 = &folder_presets()[1];
  const std::vector<Case> cases{
      {"no standard", nullptr, false, false, std::nullopt, "the targets", "targets", std::nullopt,
       false},
      {"--dynamic runs loudnorm's analysis", nullptr, false, true, std::nullopt, "the targets",
       "targets", std::nullopt, true},
      {"a check judges by the targets", nullptr, true, false, -14, "the targets", "targets",
       std::nullopt, false},
      {"a preset", r128, false, false, -23, "ebu-r128", "ebu-r128", std::nullopt, false},
      {"a preset that limits the short-term loudness may need loudnorm", s1, false, false, -23,
       "ebu-r128-s1", "ebu-r128-s1", -18, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderRequest request;
    // The -14 here differs from the presets' -23, so the rows show which source won: a check
    // without a preset takes -14, a preset overrides it.
    request.targets = Targets{-14, 6, -1};
    request.preset = c.preset;
    request.check_only = c.check_only;
    request.dynamic = c.dynamic;
    const FolderSettings settings = folder_settings(request, 1);
    // Fatal on a mismatch, because the comparison below dereferences the expected value.
    ASSERT_EQ(settings.standard.has_value(), c.standard_i.has_value());
    if (settings.standard) {
      EXPECT_DOUBLE_EQ(settings.standard->i, *c.standard_i);
    }
    EXPECT_EQ(settings.standard_name, c.name);
    EXPECT_EQ(settings.standard_key, c.key);
    EXPECT_EQ(settings.short_term_limit, c.short_term_limit);
    EXPECT_TRUE(settings.analysis.meter);
    EXPECT_EQ(settings.analysis.loudnorm, c.loudnorm);
  }
}

// Each preset judges a file by the bounds its help gives: I within its tolerance of the level,
// and TP at most its ceiling.
TEST(FolderSettings, JudgesByEachPresetsBounds) {
  struct Case {
    std::string preset;
    double i;
    double tolerance;
    double tp;
  };
  const std::vector<Case> cases{{"ebu-r128", -23, 0.5, -1},
                                {"ebu-r128-s1", -23, 0.5, -1},
                                {"atsc-a85", -24, 2, -2},
                                {"podcast", -16, 1, -1},
                                {"streaming", -14, 1, -1}};
  // The loop indexes both lists with one counter, so a new preset needs a row here, in the same
  // position.
  ASSERT_EQ(folder_presets().size(), cases.size());
  for (std::size_t at = 0; at < cases.size(); ++at) {
    const Case& c = cases[at];
    SCOPED_TRACE(c.preset);
    FolderRequest request;
    request.preset = &folder_presets()[at];
    ASSERT_EQ(request.preset->name, c.preset);
    request.check_only = true;
    const FolderSettings settings = folder_settings(request, 1);
    ASSERT_TRUE(settings.standard);
    const auto misses = [&](double i, double tp) {
      MeteredTrack track;
      track.i = i;
      track.shown_tp = tp;
      track.max_short_term = -30;
      return standard_misses(*settings.standard, track).size();
    };
    // The bounds themselves pass: for ebu-r128, -23.5 and -22.5 with a TP of -1 give no miss,
    // while -23.55, -22.45 or a TP of -0.95 gives exactly one.
    EXPECT_EQ(misses(c.i - c.tolerance, c.tp), 0u);
    EXPECT_EQ(misses(c.i + c.tolerance, c.tp), 0u);
    EXPECT_EQ(misses(c.i - c.tolerance - 0.05, c.tp), 1u);
    EXPECT_EQ(misses(c.i + c.tolerance + 0.05, c.tp), 1u);
    EXPECT_EQ(misses(c.i, c.tp + 0.05), 1u);
  }
}

}  // namespace
}  // namespace gainscout
