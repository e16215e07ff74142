#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "measure/first_pass.hpp"

namespace gainscout {
namespace {

struct FilterCase {
  float i;
  float lra;
  float tp;
  const char* filter;
};

void PrintTo(const FilterCase& row, std::ostream* out) { *out << row.filter; }

class ComposesTheFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ComposesTheFilter, WithTheTargetsInTheirShortestForm) {
  EXPECT_EQ(compose_first_pass_filter({GetParam().i, GetParam().lra, GetParam().tp}),
            GetParam().filter);
}

INSTANTIATE_TEST_SUITE_P(
    FirstPass, ComposesTheFilter,
    ::testing::Values(
        FilterCase{-16.0f, 6.0f, -1.0f, "loudnorm=I=-16:LRA=6:tp=-1:print_format=json"},
        FilterCase{-23.5f, 7.0f, -2.0f, "loudnorm=I=-23.5:LRA=7:tp=-2:print_format=json"},
        // No range is checked: whatever the target holds is written as it is.
        FilterCase{INFINITY, NAN, -INFINITY, "loudnorm=I=inf:LRA=NaN:tp=-inf:print_format=json"}));

// The filter text is checked above; here it is taken as composed, so that this row shows only
// the order of the arguments and the untouched input path.
TEST(FirstPass, TheNineArgumentsCarryTheInputUnchanged) {
  RunSettings settings;
  settings.input = "-My \"Song\"\\.flac";
  settings.targets.i = -23.5f;
  settings.targets.lra = 7.0f;
  settings.targets.tp = -2.0f;
  const std::vector<std::string> expected{"-i",
                                          "-My \"Song\"\\.flac",
                                          "-hide_banner",
                                          "-vn",
                                          "-af",
                                          compose_first_pass_filter({-23.5f, 7.0f, -2.0f}),
                                          "-f",
                                          "null",
                                          "-"};
  EXPECT_EQ(first_pass_arguments(settings), expected);
}

}  // namespace
}  // namespace gainscout
