#pragma once

// How a Windows program splits its command line into words: the rules of the Microsoft C
// runtime (2008 and later), which CommandLineToArgvW shares for every string that
// build_command_line produces. Written from the documented rules, independently of the
// quoting code, so that tests on every platform can check that a built command line splits
// back into the words it was built from.
//
// Program name: when it starts with a double quote it runs to the next double quote, with no
// escapes; otherwise it runs to the first space or tab.
// Arguments, separated by runs of spaces and tabs:
// - 2n backslashes then a double quote: n backslashes, and the quote opens or closes quoting;
// - 2n+1 backslashes then a double quote: n backslashes and a literal double quote;
// - inside quoting, two double quotes in a row: one literal double quote, quoting goes on;
// - backslashes not followed by a double quote are literal;
// - a space or tab inside quoting is part of the argument.

#include <string>
#include <vector>

namespace gainscout::testing {

inline std::vector<std::u16string> split_windows_command_line(const std::u16string& line) {
  std::vector<std::u16string> words;
  std::size_t at = 0;
  const auto more = [&] { return at < line.size(); };
  const auto blank = [&] { return more() && (line[at] == u' ' || line[at] == u'\t'); };

  std::u16string program;
  if (more() && line[at] == u'"') {
    ++at;
    while (more() && line[at] != u'"') program += line[at++];
    if (more()) ++at;
  } else {
    while (more() && !blank()) program += line[at++];
  }
  words.push_back(program);

  for (;;) {
    while (blank()) ++at;
    if (!more()) break;
    std::u16string word;
    bool quoted = false;
    for (;;) {
      std::size_t backslashes = 0;
      while (more() && line[at] == u'\\') {
        ++backslashes;
        ++at;
      }
      bool literal = true;
      if (more() && line[at] == u'"') {
        if (backslashes % 2 == 0) {
          if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
            ++at;  // the second of the pair is the literal quote
          } else {
            literal = false;
            quoted = !quoted;
          }
        }
        backslashes /= 2;
      }
      word.append(backslashes, u'\\');
      if (!more() || (!quoted && blank())) break;
      if (literal) word += line[at];
      ++at;
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace gainscout::testing
