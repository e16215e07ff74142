#include "folder/encoder_drift.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gainscout {
namespace {

// An encoder's drift is the mean of what it did: of its first tries where it has any, else of
// its openings; each encoder, with its options, apart from the others.
TEST(EncoderDrifts, ForeseesTheMeanOfWhatEachEncoderDid) {
  EncoderDrifts drifts;
  const std::vector<std::string> at_128{"-c:a", "libmp3lame", "-b:a", "128k"};
  const std::vector<std::string> at_192{"-c:a", "libmp3lame", "-b:a", "192k"};
  EXPECT_FALSE(drifts.seen("mp3", at_128));
  drifts.add_opening("mp3", at_128, Drift{-0.9, 0.4});
  drifts.add_opening("mp3", at_128, Drift{-0.5, 0.2});
  EXPECT_TRUE(drifts.has_openings("mp3", at_128));
  ASSERT_TRUE(drifts.seen("mp3", at_128));
  EXPECT_DOUBLE_EQ(drifts.seen("mp3", at_128)->level, -0.7);
  EXPECT_DOUBLE_EQ(drifts.seen("mp3", at_128)->peak, 0.3);
  // First tries, once there are some, say more than openings.
  drifts.add_try("mp3", at_128, Drift{-0.4, 0.1});
  drifts.add_try("mp3", at_128, Drift{-0.6, 0.3});
  drifts.add_try("mp3", at_128, Drift{-0.5, 0.2});
  EXPECT_DOUBLE_EQ(drifts.seen("mp3", at_128)->level, -0.5);
  EXPECT_NEAR(drifts.seen("mp3", at_128)->peak, 0.2, 1e-12);
  EXPECT_FALSE(drifts.seen("mp3", at_192));
  EXPECT_FALSE(drifts.seen("aac", at_128));
  EXPECT_FALSE(drifts.has_openings("mp3", at_192));
}

}  // namespace
}  // namespace gainscout
