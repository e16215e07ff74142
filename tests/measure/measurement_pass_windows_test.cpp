// The measurement pass on Windows against the fake ffmpeg.exe, seen from inside the child: the
// command line that CreateProcessW handed over, and the words the system splits it into.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fake_ffmpeg_fixture.hpp"
#include "measure/first_pass.hpp"
#include "measure/measurement_pass.hpp"
#include "support/environment.hpp"
#include "support/fake_ffmpeg_record.hpp"
#include "system/command_line_quoting.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {

namespace testing {

// 0xC0000005: the code of a process that the system ended for an access violation.
std::vector<FakeFfmpegEnding> platform_endings() { return {{"FAKE_FFMPEG_EXIT", "3221225477"}}; }

// The pipe's reading end is inheritable, as a console program's input often is: only the
// pass's own choice of handles keeps it from ffmpeg.
struct StandardInputHolding::Saved {
  HANDLE input = nullptr;
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

StandardInputHolding::StandardInputHolding(std::string_view bytes)
    : saved_(std::make_unique<Saved>()) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&saved_->read, &saved_->write, &inherit, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  SetHandleInformation(saved_->write, HANDLE_FLAG_INHERIT, 0);
  DWORD written = 0;
  if (!WriteFile(saved_->write, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                 nullptr) ||
      written != bytes.size()) {
    throw std::runtime_error("WriteFile");
  }
  saved_->input = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, saved_->read);
}

StandardInputHolding::~StandardInputHolding() {
  SetStdHandle(STD_INPUT_HANDLE, saved_->input);
  CloseHandle(saved_->write);
  CloseHandle(saved_->read);
}

}  // namespace testing

namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;

using testing::settings_for;

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

class MeasurementPassWindows : public testing::FakeFfmpegTest {};

TEST_F(MeasurementPassWindows, TheChildGetsTheQuotedCommandLine) {
  (void)run_measurement_pass(settings_for("My Song.flac"));
  EXPECT_EQ(record().command_line,
            "\"ffmpeg\" -i \"My Song.flac\" -hide_banner -vn -af "
            "loudnorm=I=-23.5:LRA=7:tp=-2:print_format=json -f null -");
}

// The child sees exactly the string that build_command_line made, and the system's own
// splitting (CommandLineToArgvW, inside the child) gives back the arguments it was made from.
TEST_F(MeasurementPassWindows, TheCommandLineSplitsBackIntoTheArguments) {
  const std::vector<std::string> inputs{
      R"(C:\My Music\)",              // quoted: the trailing backslash is doubled
      R"(C:\My Music\\)",             // two of them become four
      R"(\\server\share\song.flac)",  // bare: backslashes stay as they are
      R"(say "hi".mp3)",              // a quote inside a quoted argument
      R"(a\"b.wav)",                  // a backslash before a quote, bare
      R"(one\\" two\" three.wav)",    // runs of backslashes before quotes, quoted
      "\"",                           // a quote alone
      "",                             // empty: a pair of quotes
      "tab\there.wav",                // a tab quotes like a space
      "-leading dash.wav",            // passed as the input, not read as an option
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x80\x93 \xE9\x9F\xB3\xE6\xA5\xBD \xF0\x9F\x8E\xB5.flac",
      "\xEF\xBF\xBF \xF0\x90\x80\x80.flac",  // U+FFFF, one unit; U+10000, a surrogate pair
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const RunSettings settings = settings_for(input);
    (void)run_measurement_pass(settings);
    const std::vector<std::string> arguments = first_pass_arguments(settings);
    const std::u16string line = build_command_line("ffmpeg", arguments);
    const testing::FakeFfmpegRecord seen = record();
    EXPECT_EQ(seen.command_line, utf16_to_utf8(line));
    std::vector<std::string> expected{"ffmpeg"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(seen.arguments, expected);
    fs::remove(record_path());
  }
}

// The directory goes to the child as UTF-16, so that a name outside the ANSI code page works.
TEST_F(MeasurementPassWindows, RunsFfmpegInADirectoryWithANameOutsideTheCodePage) {
  const fs::path inside = directory_ / fs::path(u8"M\u00FCsik \u2013 \u97F3\u697D \U0001F3B5");
  fs::create_directory(inside);
  fs::current_path(inside);
  (void)run_measurement_pass(settings_for("a.flac"));
  EXPECT_EQ(record().directory, utf8_of(inside));
  EXPECT_EQ(record().input, "end of file");
}

// A writer may write 0 bytes, and the reading end's ReadFile then completes with 0 bytes; the
// pipe has not ended. (wine does not pass such a write on, so this shows only that nothing
// else breaks; interpret_pipe_read's table shows the decision itself.)
TEST_F(MeasurementPassWindows, EmptyWritesDoNotEndThePipe) {
  set("FAKE_FFMPEG_EMPTY_WRITES", "3");
  set("FAKE_FFMPEG_STDERR_BYTES", "100000");  // more than a pipe holds
  set("FAKE_FFMPEG_STDERR_FILE",
      std::string(GAINSCOUT_FIXTURES_DIR) + "/ffmpeg-stderr/ffmpeg-7.1-windows.stderr");
  const DiagnosticTail tail = run_measurement_pass(settings_for("a.flac"));
  ASSERT_EQ(tail.report_lines.size(), 12u);
  EXPECT_EQ(tail.report_lines.front(), "{");
  EXPECT_EQ(tail.report_lines.back(), "}");
}

// The current folder is where the user's media is: an ffmpeg.exe planted there is not run, the
// one found on PATH is.
TEST_F(MeasurementPassWindows, AnFfmpegInTheCurrentFolderIsNotRun) {
  const fs::path media = directory_ / "downloads";
  fs::create_directory(media);
  fs::copy_file(testing::fake_ffmpeg_directory() / "ffmpeg.exe", media / "ffmpeg.exe");
  fs::current_path(media);
  (void)run_measurement_pass(settings_for("a.flac"));
  const std::string program = record().program;
  EXPECT_EQ(program.find("downloads"), std::string::npos) << program;
  EXPECT_TRUE(program.ends_with("fake-ffmpeg\\ffmpeg.exe")) << program;
  // The command line still names the program by its bare name.
  EXPECT_EQ(record().command_line.rfind("\"ffmpeg\" -i a.flac ", 0), 0u) << record().command_line;
}

// Nor through a relative entry of PATH: each of these leads the system to the current folder,
// and the fake is found after it, through the absolute entry.
TEST_F(MeasurementPassWindows, ARelativePathEntryDoesNotLeadToTheCurrentFolder) {
  const fs::path media = directory_ / "downloads";
  fs::create_directory(media);
  fs::copy_file(testing::fake_ffmpeg_directory() / "ffmpeg.exe", media / "ffmpeg.exe");
  fs::current_path(media);
  const std::vector<std::string> entries{
      ".",
      ".\\",
      "sub\\..",
      "\"..\\downloads\"",                                       // quoted
      media.string().substr(media.root_name().string().size()),  // rooted, on the current drive
      media.root_name().string() + ".",                          // the current folder of that drive
  };
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    set("PATH", entry + ";" + testing::fake_ffmpeg_directory().string());
    (void)run_measurement_pass(settings_for("a.flac"));
    EXPECT_EQ(fs::path(record().program), testing::fake_ffmpeg_directory() / "ffmpeg.exe");
    fs::remove(record_path());
  }
}

// The path of a handle's file, as the fake reports it.
std::string final_path(HANDLE handle) {
  std::wstring path(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(
      handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  path.resize(length < path.size() ? length : 0);
  return utf16_to_utf8(std::u16string(path.begin(), path.end())).value_or("");
}

// ffmpeg gets its three standard handles and nothing else of the tool's: an inheritable handle
// of ours, here a file held open, does not reach it, as the tool's own output would not.
TEST_F(MeasurementPassWindows, FfmpegInheritsOnlyItsThreeHandles) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const fs::path held = file("held open", "");
  const std::unique_ptr<void, decltype(&CloseHandle)> handle(
      CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
      &CloseHandle);
  ASSERT_NE(handle.get(), INVALID_HANDLE_VALUE);
  const std::string path = final_path(handle.get());
  ASSERT_FALSE(path.empty());
  set("FAKE_FFMPEG_HANDLE", std::to_string(reinterpret_cast<std::uintptr_t>(handle.get())));

  // The fake's report first: started with every inheritable handle, it sees the file there.
  // It gets no standard handles, so that it cannot wait on this program's own.
  std::wstring line = L"ffmpeg";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION created{};
  const std::wstring program = (testing::fake_ffmpeg_directory() / "ffmpeg.exe").wstring();
  ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &created));
  WaitForSingleObject(created.hProcess, INFINITE);
  CloseHandle(created.hThread);
  CloseHandle(created.hProcess);
  EXPECT_EQ(record().handle, path);
  fs::remove(record_path());

  // The child's own handles may have been given that value, so the test is that it names
  // something else.
  (void)run_measurement_pass(settings_for("a.flac"));
  EXPECT_NE(record().handle, path);
  EXPECT_FALSE(record().handle.empty());
}

// ffmpeg reads commands from its standard input; it gets the null device, never the tool's own
// input, even when that holds data and is inheritable.
TEST_F(MeasurementPassWindows, FfmpegReadsTheNullDeviceNotTheToolsInput) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(write, "q\n", 2, &written, nullptr));
  const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, read);
  (void)run_measurement_pass(settings_for("a.flac"));
  SetStdHandle(STD_INPUT_HANDLE, saved);
  CloseHandle(write);
  CloseHandle(read);
  EXPECT_EQ(record().input, "end of file");
}

}  // namespace
}  // namespace gainscout
