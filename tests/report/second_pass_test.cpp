/*
 * Checks the option text for the second loudnorm pass as one exact string, so a change in order,
 * spelling or number format fails. The first test takes real captures through cutting and parsing
 * before composing, so it depends on those steps too. The second builds its measured values by
 * hand to reach texts that the captures do not hold.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "captures.hpp"
#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"
#include "report/second_pass.hpp"
#include "support/text_tail.hpp"

namespace gainscout {
namespace {

TEST(ComposeSecondPassOptions, CarriesTheDefaultTargetsAndTheMeasuredValuesOfEveryCapture) {
  for (const char* name : capture_names) {
    const std::string diagnostic = read_capture(name);
    ASSERT_FALSE(diagnostic.empty()) << name;
    auto report = cut_report_text(testing::tail_of_text(diagnostic));
    ASSERT_TRUE(report) << name << ": " << report.error().message;
    auto loudness = parse_loudness(report.value());
    ASSERT_TRUE(loudness) << name << ": " << loudness.error().display();
    // The targets are given in the order I, LRA, TP: 6.0f becomes LRA=6 and -1.0f becomes TP=-1.
    EXPECT_EQ(compose_second_pass_options({-16.0f, 6.0f, -1.0f}, loudness.value()),
              "-af loudnorm=linear=true:I=-16:LRA=6:TP=-1:measured_I=-21.75:measured_TP=-21.07:"
              "measured_LRA=0.00:measured_thresh=-31.75:offset=0.03:print_format=summary")
        << name;
  }
}

TEST(ComposeSecondPassOptions, WritesTargetsByTheirShortestTextAndCopiesMeasuredTexts) {
  // Measured texts are not numbers to this program: colons, spaces, the empty text and a line
  // feed pass as they are, and nothing is added after the last piece.
  const Loudness loudness{"-23.5", "a:b", "", " 1 ", "x\ny"};
  // 0.1f must come out as 0.1, not as the longer decimal expansion of the nearest float.
  EXPECT_EQ(compose_second_pass_options({-23.5f, 0.1f, -1.5f}, loudness),
            "-af loudnorm=linear=true:I=-23.5:LRA=0.1:TP=-1.5:measured_I=-23.5:measured_TP=a:b:"
            "measured_LRA=:measured_thresh= 1 :offset=x\ny:print_format=summary");
  // An infinite target is not rejected but written as inf, and whole numbers lose their decimal
  // point.
  EXPECT_EQ(compose_second_pass_options({std::numeric_limits<float>::infinity(), 20.0f, 0.0f},
                                        Loudness{"1", "2", "3", "4", "5"}),
            "-af loudnorm=linear=true:I=inf:LRA=20:TP=0:measured_I=1:measured_TP=2:"
            "measured_LRA=3:measured_thresh=4:offset=5:print_format=summary");
}

}  // namespace
}  // namespace gainscout
