#include "system/file_access.hpp"

#include <gtest/gtest.h>

namespace gainscout {
namespace {

// Names are compared in one case, by the letters beyond ASCII too, as the file systems that take
// names in any case compare them.
TEST(FileAccess, FoldsNamesIntoOneCase) {
  EXPECT_EQ(folded_name("Été 1.wav"), folded_name("éTÉ 1.WAV"));
  EXPECT_EQ(folded_name("Σ 🎵/ß.flac"), folded_name("σ 🎵/ß.FLAC"));
  EXPECT_NE(folded_name("a.wav"), folded_name("b.wav"));
  EXPECT_NE(folded_name("e.wav"), folded_name("é.wav"));
}

}  // namespace
}  // namespace gainscout
