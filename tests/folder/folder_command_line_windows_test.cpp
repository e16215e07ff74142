#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder/folder_command_line.hpp"

namespace gainscout {
namespace {

// CMD takes the backslash before a closing quote for a quote in the name: "C:\My Album\" out
// arrives as one word, C:\My Album" out. Wherever that shows, the note says why, also when the
// words then come in the wrong count.
TEST(FolderCommandLineWindows, SaysWhyANameHoldsAQuote) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"C:\\My Album\" out"}, "give an input and an output (got 1 name)"},
      {{"--check-only", "C:\\My Album\" -p podcast"}, ""},
      {{"C:\\My Album\" C:\\out\" extra"}, "give an input and an output (got 1 name)"},
  };
  for (const Case& c : cases) {
    std::vector<ArgumentWord> words{std::string("gainscout-folder")};
    for (const std::string& word : c.words) words.emplace_back(word);
    const FolderCommandLine line = read_folder_command_line(words);
    const auto* error = std::get_if<FolderCommandLineError>(&line);
    if (c.message.empty()) {
      EXPECT_EQ(error, nullptr) << c.words[1];
      continue;
    }
    ASSERT_NE(error, nullptr) << c.words[0];
    EXPECT_EQ(error->message, c.message);
    EXPECT_NE(error->notes.find("CMD reads a backslash before a closing quote"), std::string::npos)
        << error->notes;
  }
  EXPECT_EQ(quote_note({"C:\\in", "C:\\out"}), "");
}

}  // namespace
}  // namespace gainscout
