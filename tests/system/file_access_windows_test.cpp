#include "system/file_access.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The form that the system's calls are given: a path too long for MAX_PATH, or with a name that
// ends in a dot or a space, as an extended path; a share's as one of UNC; every other as given.
TEST(FileAccessWindows, GivesLongPathsAndTrailingDotsTheExtendedForm) {
  const std::wstring long_folder =
      L"C:\\" + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b');
  struct Row {
    std::wstring path;
    std::wstring expected;
  };
  const Row rows[] = {
      {L"C:\\Music\\a.mp3", L"C:\\Music\\a.mp3"},
      {L"in\\a.wav", L"in\\a.wav"},
      {long_folder + L"\\x\\..\\a.wav", L"\\\\?\\" + long_folder + L"\\a.wav"},
      {long_folder + L"/a.wav", L"\\\\?\\" + long_folder + L"\\a.wav"},
      {L"\\\\server\\share" + long_folder.substr(2),
       L"\\\\?\\UNC\\server\\share" + long_folder.substr(2)},
      {L"C:\\Music\\Album.\\a.mp3", L"\\\\?\\C:\\Music\\Album.\\a.mp3"},
      {L"C:\\Music\\a.mp3 ", L"\\\\?\\C:\\Music\\a.mp3 "},
      {L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},
      {L"\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a"},
      {L"..\\up", L"..\\up"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(system_path(row.path).native(), row.expected) << std::filesystem::path(row.path);
  }
  // A relative path with a trailing dot is made absolute first.
  const std::filesystem::path relative = system_path(L"in\\Album.");
  EXPECT_EQ(relative.native(),
            L"\\\\?\\" + (std::filesystem::current_path() / L"in\\Album.").native());
  EXPECT_EQ(plain_form(L"\\\\?\\C:\\a").native(), L"C:\\a");
  EXPECT_EQ(plain_form(L"\\\\?\\UNC\\server\\share\\a").native(), L"\\\\server\\share\\a");
  EXPECT_EQ(plain_form(L"C:\\a").native(), L"C:\\a");
}

// A folder deeper than MAX_PATH is listed by its own names, as one of any length is.
TEST(FileAccessWindows, ListsAFolderPastMaxPath) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() /
                    (L"gainscout-long-listing-" + std::to_wstring(GetCurrentProcessId()));
  const fs::path top = folder;
  for (int depth = 0; depth < 6; ++depth)
    folder /= std::wstring(60, static_cast<wchar_t>(L'a' + depth));
  ASSERT_GT(fs::absolute(folder).native().size(), std::size_t{MAX_PATH});
  fs::create_directories(system_path(folder));
  std::ofstream(system_path(folder / L"é 1.wav")) << "x";
  std::ofstream(system_path(folder / L"b.wav")) << "x";
  auto names = folder_names(folder);
  ASSERT_TRUE(names) << names.error().message();
  std::vector<std::wstring> found;
  for (const fs::path& name : names.value()) found.push_back(name.native());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::wstring>{L"b.wav", L"é 1.wav"}));
  EXPECT_FALSE(folder_names(folder / L"missing"));
  // Removed as it was made: std::filesystem::remove_all reads folders through the C library.
  std::error_code ignored;
  for (fs::path at = folder; at != top.parent_path(); at = at.parent_path()) {
    if (auto left = folder_names(at)) {
      for (const fs::path& name : left.value()) fs::remove(system_path(at / name), ignored);
    }
    fs::remove(system_path(at), ignored);
  }
}

// A rename over a file that another program holds open (a player, say) fails with Windows' own
// reason, a sharing violation or access denied, by its code and text, not POSIX's EACCES.
TEST(FileAccessWindows, SaysWhyARenameOverAnOpenFileFails) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "gainscout-rename-over";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "partial.wav") << "new";
  std::ofstream(folder / "out.wav") << "old";
  const HANDLE held = CreateFileW((folder / "out.wav").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto failed = rename_over(folder / "partial.wav", folder / "out.wav");
  CloseHandle(held);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->code() == ERROR_SHARING_VIOLATION || failed->code() == ERROR_ACCESS_DENIED)
      << failed->plain();
  EXPECT_NE(failed->plain().find("(os error " + std::to_string(failed->code()) + ")"),
            std::string::npos);
  EXPECT_EQ(rename_over(folder / "partial.wav", folder / "out.wav"), std::nullopt);
  std::string text;
  std::ifstream(folder / "out.wav") >> text;
  EXPECT_EQ(text, "new");
  std::filesystem::remove_all(folder);
}

// A folder that cannot be made, and a copy over a file that another program holds open, fail
// with Windows' own code and text; a copy replaces a hidden file, as a partial file left by a
// killed run is, and a folder there already is no failure.
TEST(FileAccessWindows, SaysWhyAFolderOrACopyFails) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "gainscout-make-folders";
  std::filesystem::remove_all(folder);
  EXPECT_EQ(make_folders(folder / "a" / "b"), std::nullopt);
  EXPECT_EQ(make_folders(folder / "a" / "b"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a" / "b"));
  std::ofstream(folder / "file") << "in the way";
  const auto blocked = make_folders(folder / "file" / "sub");
  ASSERT_TRUE(blocked);
  // A file where a folder should be: the system's code, which is no errno value.
  EXPECT_TRUE(blocked->code() == ERROR_ALREADY_EXISTS || blocked->code() == ERROR_PATH_NOT_FOUND ||
              blocked->code() == ERROR_DIRECTORY)
      << blocked->plain();
  EXPECT_NE(blocked->plain().find("(os error " + std::to_string(blocked->code()) + ")"),
            std::string::npos);

  std::ofstream(folder / "partial.wav") << "old";
  SetFileAttributesW((folder / "partial.wav").c_str(), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(copy_over(folder / "file", folder / "partial.wav"), std::nullopt);
  std::string text;
  std::getline(std::ifstream(folder / "partial.wav"), text);
  EXPECT_EQ(text, "in the way");
  const HANDLE held = CreateFileW((folder / "partial.wav").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto failed = copy_over(folder / "file", folder / "partial.wav");
  CloseHandle(held);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->code() == ERROR_SHARING_VIOLATION || failed->code() == ERROR_ACCESS_DENIED)
      << failed->plain();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace gainscout
