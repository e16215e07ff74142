#include "system/file_access.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gainscout {
namespace {

// The names that Windows would not make, each with the reason, before ffmpeg is asked to.
TEST(FileAccessWindows, KnowsTheNamesThatWindowsRefuses) {
  struct Row {
    const char* name;
    bool refused;
  };
  const Row rows[] = {
      {"a.mp3", false},         {"aux.mp3", true},     {"AUX", true},
      {"Com1.flac", true},      {"com10.flac", false}, {"lpt9", true},
      {"auxiliary.wav", false}, {"x?.mp3", true},      {"a:b.wav", true},
      {"a.wav.", true},         {"a.wav ", true},      {"tab\there.wav", true},
      {"é 🎵.flac", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(refused_name(row.name).has_value(), row.refused) << row.name;
  }
  EXPECT_EQ(refused_name("aux.mp3"), "AUX is a device's name on Windows, whatever follows it");
  EXPECT_EQ(refused_name("x?.mp3"), "Windows takes no ? in a name");
}

}  // namespace
}  // namespace gainscout
