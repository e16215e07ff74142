#include "system/terminal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace gainscout {
namespace {

// The one decision of both platforms: a terminal (isatty, or a console whose mode Windows can
// read), and no TERM that says it cannot redraw a line.
TEST(ProgressAllowed, OnlyOnATerminalThatCanRedrawALine) {
  struct Row {
    bool is_terminal;
    std::optional<std::string_view> term;
    bool allowed;
  };
  for (const Row& row : std::vector<Row>{
           {true, "xterm-256color", true},
           {true, std::nullopt, true},  // a Windows console sets no TERM
           {true, "", true},
           {true, "dumb", false},
           {true, "dumber", true},
           {false, "xterm", false},  // a pipe, a file, the null device
           {false, std::nullopt, false},
       }) {
    EXPECT_EQ(progress_allowed(row.is_terminal, row.term), row.allowed)
        << row.is_terminal << " " << row.term.value_or("(unset)");
  }
}

}  // namespace
}  // namespace gainscout
