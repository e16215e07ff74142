#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/line_tail.hpp"
#include "support/text_tail.hpp"
#include "support/whole_text_tail.hpp"

namespace gainscout {
namespace {

using testing::describe;
using testing::whole_text_tail;

std::string numbered_lines(int from, int to, const std::string& line_end = "\n") {
  std::string text;
  for (int line = from; line <= to; ++line) text += "line " + std::to_string(line) + line_end;
  return text;
}

// Texts where the tail could go wrong: where the report ends, how lines end, blank lines,
// ill-formed UTF-8 around line ends.
const std::vector<std::string> texts{
    "",
    "\n",
    "\r",
    "}",
    "}\r\n",
    "\n\n\n",
    " \t\r\n\n",
    numbered_lines(1, 11) + "}",
    numbered_lines(1, 11) + "}\n",
    numbered_lines(1, 30) + "}\n" + numbered_lines(31, 35),
    // Fewer than twelve lines up to the last "}" line, though an earlier one had enough.
    numbered_lines(1, 20) + "}\n" + numbered_lines(21, 25) + "}\n" + numbered_lines(26, 30),
    numbered_lines(1, 20) + "}\n" + numbered_lines(21, 35) + "}\n",
    numbered_lines(1, 20, "\r\n") + "}\r\n" + numbered_lines(21, 25, "\r\n"),
    // Two carriage returns: the line keeps one and is not "}".
    numbered_lines(1, 20) + "}\r\r\n",
    " }\n}}\n} \n" + numbered_lines(1, 12),
    // What ffmpeg said last, then blank lines, more than the tail keeps.
    numbered_lines(1, 5) + "Error opening input\n" + std::string(40, '\n') + "  \n",
    numbered_lines(1, 3) + "\n\n" + numbered_lines(4, 20) + "\t\n",
    // Ill-formed UTF-8 next to line ends, and a character cut off by the end of the text.
    "a\xE2\x82\n\xFF\r\n\xE2\x82\xAC\xF0\x9F\x8E\xB5\n\xED\xA0\x80}\n\xE2\x82",
    "\xC3\n\xA9\n" + numbered_lines(1, 12) + "}\n\xF0\x9F",
    std::string(100000, 'x') + "\n" + numbered_lines(1, 11) + "}\n" + std::string(70000, 'y'),
};

TEST(LineTail, KeepsWhatTheWholeTextGivesWhereverThePiecesEnd) {
  for (const std::string& text : texts) {
    const std::string expected = describe(whole_text_tail(text));
    EXPECT_EQ(describe(testing::tail_of_text(text)), expected) << "whole: " << text.substr(0, 200);

    LineTail byte_by_byte;
    for (const char c : text) byte_by_byte.feed(std::string_view(&c, 1));
    EXPECT_EQ(describe(byte_by_byte.finish()), expected) << "bytes: " << text.substr(0, 200);

    if (text.size() > 2000) continue;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      LineTail tail;
      tail.feed(std::string_view(text).substr(0, cut));
      tail.feed(std::string_view(text).substr(cut));
      EXPECT_EQ(describe(tail.finish()), expected) << "cut at " << cut << ": " << text;
    }
  }
}

TEST(LineTail, KeepsTheReportThatEndsAtTheLastClosingLine) {
  const DiagnosticTail tail =
      testing::tail_of_text(numbered_lines(1, 20) + "}\n" + numbered_lines(21, 23) + "\n");
  ASSERT_EQ(tail.report_lines.size(), 12u);
  EXPECT_EQ(tail.report_lines.front(), "line 10");
  EXPECT_EQ(tail.report_lines.back(), "}");
  EXPECT_TRUE(tail.has_closing_line);
  EXPECT_EQ(tail.lines_before_report, 9u);
  EXPECT_EQ(tail.line_count, 25u);
  EXPECT_EQ(tail.last_lines, (std::vector<std::string>{"line 17", "line 18", "line 19", "line 20",
                                                       "}", "line 21", "line 22", "line 23"}));
  // Ill-formed bytes are decoded in the kept lines only, each maximal subpart one U+FFFD.
  EXPECT_EQ(testing::tail_of_text("\xE2\x82\n\xE0\x80").last_lines,
            (std::vector<std::string>{"\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"}));
}

TEST(LineTail, IsEmptyAgainAfterFinish) {
  LineTail tail;
  tail.feed(numbered_lines(1, 12) + "}\nrest");
  (void)tail.finish();
  tail.feed("x");
  EXPECT_EQ(describe(tail.finish()), describe(whole_text_tail("x")));
}

}  // namespace
}  // namespace gainscout
