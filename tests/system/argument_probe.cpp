// Writes each argument word that read_argument_words gives, one a line, as its UTF-8 bytes in hex
// (testing::hex: "E2 82 AC", "empty"), or "invalid" for a word that is not valid Unicode.
#include <string>

#include "support/hex_bytes.hpp"
#include "system/process_start.hpp"
#include "system/standard_streams.hpp"

int main(int argc, char** argv) {
  std::string lines;
  for (const gainscout::ArgumentWord& word : gainscout::read_argument_words(argc, argv)) {
    if (!word) {
      lines += "invalid\n";
      continue;
    }
    lines += gainscout::testing::hex(*word);
    lines += '\n';
  }
  return gainscout::write_to_system(gainscout::StandardStream::Output, lines) ? 1 : 0;
}
