// Any words into the command-line reader in-process: every outcome is one of the five, and a
// rejection is always a complete message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "text/text_encoding.hpp"
#include "words.hpp"

// A word that is not UTF-8 reaches the reader the way the platform hands it over.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<gainscout::ArgumentWord> words;
  for (const std::string_view text : split_words(data, size)) {
    std::string word(text);
    if (gainscout::is_valid_utf8(word)) {
      words.emplace_back(std::move(word));
    } else {
      words.emplace_back(std::nullopt);
    }
  }
  const gainscout::CommandLineOutcome outcome = gainscout::read_command_line(words);
  if (const auto* rejected = std::get_if<gainscout::CommandLineRejected>(&outcome)) {
    const std::string& message = rejected->message;
    constexpr std::string_view ending = "\n\nFor more information try --help\n";
    if (message.rfind("error: ", 0) != 0 || message.size() < ending.size() ||
        message.compare(message.size() - ending.size(), ending.size(), ending) != 0) {
      std::abort();
    }
  }
  (void)gainscout::invocation_name(words);
  return 0;
}
