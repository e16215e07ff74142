// Writes each argument word that start_process gives, one a line, as the hexadecimal digits of
// its UTF-8 bytes, or "invalid" for a word that is not valid Unicode.
#include <string>

#include "arguments.hpp"
#include "standard_streams.hpp"

int main(int argc, char** argv) {
  std::string lines;
  for (const gainscout::ArgumentWord& word : gainscout::start_process(argc, argv)) {
    if (!word) {
      lines += "invalid\n";
      continue;
    }
    for (const char character : *word) {
      const auto byte = static_cast<unsigned char>(character);
      lines += "0123456789abcdef"[byte >> 4];
      lines += "0123456789abcdef"[byte & 15];
    }
    lines += '\n';
  }
  return gainscout::write_to_system(gainscout::StandardStream::Output, lines) ? 1 : 0;
}
