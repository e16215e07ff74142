/*
 * Checks how a raw Windows command line becomes UTF-8 argument words, by starting
 * argument_probe.exe with lines chosen here. The probe writes one line of hexadecimal digits for
 * each word, which comes back through a pipe and is compared, in order, with expected words
 * encoded the same way. Hex keeps spaces, quotes and non-ASCII bytes plain in a format split by
 * line ends.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gainscout {
namespace {

// The resize trims the buffer to the length returned. The +1 keeps the separator, so the probe is
// looked for beside the test program.
std::wstring probe_path() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"argument_probe.exe";
}

// Matches the probe's own encoding: byte 0xC3 gives "c3". The cast matters because a negative char
// would index before the digits.
std::string to_hex(std::string_view bytes) {
  std::string hex;
  for (const char character : bytes) {
    const auto byte = static_cast<unsigned char>(character);
    hex += "0123456789abcdef"[byte >> 4];
    hex += "0123456789abcdef"[byte & 15];
  }
  return hex;
}

// Starts the probe with exactly this command line and returns the lines it wrote.
std::vector<std::string> words_of(std::wstring command_line) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  EXPECT_TRUE(CreatePipe(&read, &write, &inherit, 0));
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  PROCESS_INFORMATION created{};
  const std::wstring application = probe_path();
  // The executable is named separately, so the line's first word is free to be anything.
  // CreateProcessW may write into the command line, hence the by-value, mutable string.
  const BOOL started = CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr,
                                      TRUE, 0, nullptr, nullptr, &startup, &created);
  // Must precede the reading, or the pipe would never report its end.
  CloseHandle(write);
  std::string output;
  if (started) {
    char chunk[4096];
    DWORD length = 0;
    while (ReadFile(read, chunk, sizeof chunk, &length, nullptr) && length != 0) {
      output.append(chunk, length);
    }
    WaitForSingleObject(created.hProcess, INFINITE);
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
  } else {
    ADD_FAILURE() << "cannot start the probe: " << GetLastError();
  }
  CloseHandle(read);
  std::vector<std::string> lines;
  // An empty word arrives as an empty line and stays in the result as an empty string.
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find('\n', start);
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> hex_words(std::initializer_list<std::string_view> words) {
  std::vector<std::string> lines;
  for (const std::string_view word : words) lines.push_back(to_hex(word));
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

// U+1F3B5 takes two wchar_t units but must come out as one four-byte sequence. The literal is
// split after \x9F because the following "e" would be read as another hex digit.
TEST(StartProcessWindows, ConvertsWordsToUtf8) {
  EXPECT_EQ(words_of(L"gainscout Gr\u00FC\u00DFe.wav \u97F3\u697D \U0001F3B5"),
            hex_words({"gainscout",
                       "Gr\xC3\xBC\xC3\x9F"
                       "e.wav",
                       "\xE9\x9F\xB3\xE6\xA5\xBD", "\xF0\x9F\x8E\xB5"}));
}

// Only the faulty word turns into "invalid"; its neighbours keep their text and places.
TEST(StartProcessWindows, AWordWithAnUnpairedSurrogateIsNotValidUnicode) {
  std::wstring line = L"gainscout ok x";
  line += wchar_t(0xD83C);  // the high half of U+1F3B5 without its low half
  line += L".wav tail ";
  line += wchar_t(0xDFB5);  // a low half alone
  EXPECT_EQ(words_of(line), (std::vector<std::string>{to_hex("gainscout"), to_hex("ok"), "invalid",
                                                      to_hex("tail"), "invalid"}));
  // Argument zero is marked the same way; the command-line reader falls back to the name.
  std::wstring zero = L"gain";
  zero += wchar_t(0xDC00);
  zero += L".exe in.wav";
  EXPECT_EQ(words_of(zero), (std::vector<std::string>{"invalid", to_hex("in.wav")}));
}

}  // namespace
}  // namespace gainscout
