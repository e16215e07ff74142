#include "folder/track_choice.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace gainscout {
namespace {

// A language is known by any of its ISO 639 codes, in any case; other tags only by themselves.
TEST(TrackChoice, KnowsALanguageByEachOfItsCodes) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {"deu", "ger", true}, {"ger", "de", true},  {"DE", "deu", true},   {"fre", "fra", true},
      {"zho", "chi", true}, {"eng", "en", true},  {"eng", "eng", true},  {"eng", "ger", false},
      {"de", "dk", false},  {"und", "und", true}, {"und", "eng", false}, {"", "", false},
      {"", "eng", false},   {"qaa", "QAA", true}, {"gsw", "de", false},  {"nob", "nb", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_language(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(same_language(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

TEST(TrackChoice, ChoosesByNumberOrByLanguage) {
  EXPECT_TRUE(chooses("0", 0, "eng"));
  EXPECT_TRUE(chooses("1", 1, ""));
  EXPECT_FALSE(chooses("1", 0, "eng"));
  EXPECT_FALSE(chooses("5", 1, "eng"));
  EXPECT_TRUE(chooses("de", 3, "ger"));
  EXPECT_FALSE(chooses("fra", 0, "eng"));
  // A number is a track's number, never a language.
  EXPECT_FALSE(chooses("01x", 1, ""));
}

}  // namespace
}  // namespace gainscout
