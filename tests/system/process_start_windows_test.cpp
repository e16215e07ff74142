#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/hex_bytes.hpp"
#include "windows_probe.hpp"

namespace gainscout {
namespace {

// Starts the probe with exactly this command line and returns the lines it wrote.
std::vector<std::string> words_of(std::wstring command_line) {
  const testing::ProbeRun run =
      testing::run_probe(L"argument_probe", std::move(command_line), STD_OUTPUT_HANDLE);
  if (!run.started) ADD_FAILURE() << "cannot start the probe: " << GetLastError();
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < run.output.size();) {
    const std::size_t end = run.output.find('\n', start);
    lines.push_back(run.output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> hex_words(std::initializer_list<std::string_view> words) {
  std::vector<std::string> lines;
  for (const std::string_view word : words) lines.push_back(testing::hex(word));
  return lines;
}

TEST(StartProcessWindows, SplitsTheCommandLineByTheSystemsRules) {
  EXPECT_EQ(words_of(LR"(gainscout.exe -i -20 "My Song.flac")"),
            hex_words({"gainscout.exe", "-i", "-20", "My Song.flac"}));
  // Backslashes are literal except before a double quote; a quoted word may end in one.
  EXPECT_EQ(
      words_of(LR"("C:\Program Files\gainscout.exe" a\\b c\"d "C:\My Music\\" "")"),
      hex_words({R"(C:\Program Files\gainscout.exe)", R"(a\\b)", R"(c"d)", R"(C:\My Music\)", ""}));
}

TEST(StartProcessWindows, ConvertsWordsToUtf8) {
  EXPECT_EQ(words_of(L"gainscout Gr\u00FC\u00DFe.wav \u97F3\u697D \U0001F3B5"),
            hex_words({"gainscout",
                       "Gr\xC3\xBC\xC3\x9F"
                       "e.wav",
                       "\xE9\x9F\xB3\xE6\xA5\xBD", "\xF0\x9F\x8E\xB5"}));
  // The last character of one unit and the first of a surrogate pair.
  EXPECT_EQ(words_of(L"gainscout \uFFFF.wav \U00010000.wav"),
            hex_words({"gainscout", "\xEF\xBF\xBF.wav", "\xF0\x90\x80\x80.wav"}));
}

TEST(StartProcessWindows, AWordWithAnUnpairedSurrogateIsNotValidUnicode) {
  std::wstring line = L"gainscout ok x";
  line += wchar_t(0xD83C);  // the high half of U+1F3B5 without its low half
  line += L".wav tail ";
  line += wchar_t(0xDFB5);  // a low half alone
  EXPECT_EQ(words_of(line), (std::vector<std::string>{testing::hex("gainscout"), testing::hex("ok"),
                                                      "invalid", testing::hex("tail"), "invalid"}));
  // Argument zero is marked the same way; the command-line reader falls back to the name.
  std::wstring zero = L"gain";
  zero += wchar_t(0xDC00);
  zero += L".exe in.wav";
  EXPECT_EQ(words_of(zero), (std::vector<std::string>{"invalid", testing::hex("in.wav")}));
}

}  // namespace
}  // namespace gainscout
