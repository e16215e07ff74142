#include "system/system_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace gainscout {
namespace {

// The name goes into the structured form of fatal reports, the text into the one-line error of
// a failed version request; scripts may match either, so both are fixed for every category.
TEST(ErrorCategory, EachHasItsNameAndText) {
  const struct {
    ErrorCategory category;
    const char* name;
    const char* text;
  } rows[] = {
      {ErrorCategory::NotFound, "NotFound", "entity not found"},
      {ErrorCategory::PermissionDenied, "PermissionDenied", "permission denied"},
      {ErrorCategory::AlreadyExists, "AlreadyExists", "entity already exists"},
      {ErrorCategory::BrokenPipe, "BrokenPipe", "broken pipe"},
      {ErrorCategory::TimedOut, "TimedOut", "timed out"},
      {ErrorCategory::Other, "Other", "other os error"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(category_name(row.category), row.name);
    EXPECT_EQ(category_text(row.category), row.text) << row.name;
  }
}

// An errno value from the C++ library reads as the C library describes it on every system, not
// as the Windows message of the same number (13 there is "The data is invalid.").
TEST(SystemError, AGenericCodeIsTheCLibrarysText) {
  EXPECT_EQ(plain_text(std::make_error_code(std::errc::permission_denied)),
            "Permission denied (os error " + std::to_string(EACCES) + ")");
  EXPECT_EQ(plain_text(std::make_error_code(std::errc::not_a_directory)),
            "Not a directory (os error " + std::to_string(ENOTDIR) + ")");
}

}  // namespace
}  // namespace gainscout
