#include "report/json_scanner.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gainscout {
namespace {

// The loudness reader always skips whitespace after a skipped value, so it cannot see where the
// scanner stops; a reader that goes on from the cursor needs it right after the value.
TEST(JsonScanner, SkipValueStopsRightAfterTheValue) {
  for (const std::string value : {
           R"("a\"b\\")",
           R"("\ud83d\ude00")",
           "0",
           "-12.5e+3",
           "7E9",
           "true",
           "false",
           "null",
           "[]",
           "{}",
           R"([1, [2, {"a": []}], "]"])",
           R"({"a": {"b": [true, {}]}, "}": null})",
       }) {
    const std::string text = " \n" + value + " \t,x";
    JsonScanner scanner(text);
    ASSERT_TRUE(scanner.skip_value()) << value << ": " << scanner.message();
    ASSERT_FALSE(scanner.at_end()) << value;
    EXPECT_EQ(scanner.current(), ' ') << value;
    scanner.skip_whitespace();
    EXPECT_TRUE(scanner.take(',')) << value;
  }
}

}  // namespace
}  // namespace gainscout
