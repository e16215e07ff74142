/*
 * Checks on Windows how SystemError turns a numeric system code into a category, a message and the
 * plain and structured forms, and how it picks up the calling thread's last error. Most tests
 * build the error straight from a code; one sets the thread's error first, and the final one
 * compares plain_text with plain() for the same code.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "system/system_error.hpp"

namespace gainscout {
namespace {

TEST(SystemErrorWindows, CategoriesOfTheCodesTheProgramMeets) {
  const struct {
    DWORD code;
    ErrorCategory category;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, ErrorCategory::NotFound},  // no ffmpeg on PATH
      {ERROR_PATH_NOT_FOUND, ErrorCategory::NotFound},
      {ERROR_ACCESS_DENIED, ErrorCategory::PermissionDenied},
      {ERROR_FILE_EXISTS, ErrorCategory::AlreadyExists},
      {ERROR_ALREADY_EXISTS, ErrorCategory::AlreadyExists},
      {ERROR_BROKEN_PIPE, ErrorCategory::BrokenPipe},
      {ERROR_NO_DATA, ErrorCategory::BrokenPipe},  // writing to a pipe nobody reads
      {ERROR_OPERATION_ABORTED, ErrorCategory::TimedOut},
      {ERROR_DISK_FULL, ErrorCategory::Other},  // a full disk under standard output is a failure
      {ERROR_HANDLE_DISK_FULL, ErrorCategory::Other},
      {ERROR_INVALID_HANDLE, ErrorCategory::Other},
      {ERROR_SUCCESS, ErrorCategory::Other},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(SystemError(static_cast<std::int32_t>(row.code)).category(), row.category)
        << row.code;
  }
}

TEST(SystemErrorWindows, MessageIsTheSystemTextWithoutItsLineEnd) {
  for (const std::int32_t code : {2, 5, 109, 112, 232}) {
    const std::string message = SystemError(code).message();
    ASSERT_FALSE(message.empty()) << code;
    EXPECT_NE(message, "Unknown error") << code;
    // Holds only if no whitespace follows the last visible character. In "Access is denied." both
    // searches give 9; a trailing "\r\n" would make the first give 18.
    EXPECT_EQ(message.find_last_of(" \t\r\n"),
              message.find_last_not_of(" \t\r\n") == std::string::npos
                  ? std::string::npos
                  : message.find_last_of(" \t\r\n", message.find_last_not_of(" \t\r\n")))
        << code << ": " << message;
    EXPECT_EQ(SystemError(code).plain(), message + " (os error " + std::to_string(code) + ")");
  }
}

TEST(SystemErrorWindows, CodeWithoutSystemTextGetsTheFixedText) {
  // Far beyond the system's own codes, and not an HRESULT either.
  EXPECT_EQ(SystemError(0x1FFFFFFF).message(), "Unknown error");
  EXPECT_EQ(SystemError(0x1FFFFFFF).structured(),
            "SystemError { code: 536870911, kind: Other, message: \"Unknown error\" }");
}

TEST(SystemErrorWindows, LastIsTheThreadsLastError) {
  SetLastError(ERROR_NO_DATA);
  EXPECT_EQ(SystemError::last().code(), 232);
  // Closing a null handle fails and replaces the 232 set above, so the second last() must read the
  // thread's error afresh.
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_EQ(SystemError::last().code(), ERROR_INVALID_HANDLE);
}

// A Windows code from the C++ library reads as the system's message.
TEST(SystemErrorWindows, ASystemCodeIsTheSystemsText) {
  // The category decides the meaning of the number: 5 is access denied here, but EIO as an errno
  // value.
  EXPECT_EQ(plain_text(std::error_code(ERROR_ACCESS_DENIED, std::system_category())),
            SystemError(ERROR_ACCESS_DENIED).plain());
}

}  // namespace
}  // namespace gainscout
