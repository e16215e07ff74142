// Any argument list through build_command_line and back through the standard Windows splitting
// gives the same arguments.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/windows_split.hpp"
#include "system/command_line_quoting.hpp"
#include "text/text_encoding.hpp"
#include "words.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  for (const std::string_view text : split_words(data, size)) {
    std::string argument(text);
    // Only valid UTF-8 has a UTF-16 form to expect back, so one ill-formed word drops the whole
    // input.
    if (!gainscout::is_valid_utf8(argument)) return 0;
    arguments.push_back(std::move(argument));
  }
  const std::u16string line = gainscout::build_command_line("ffmpeg", arguments);
  std::vector<std::u16string> expected{u"ffmpeg"};
  for (const std::string& argument : arguments) {
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough; the count
    // returned then trims it. "é" is two bytes but one unit.
    std::u16string utf16(argument.size(), u'\0');
    utf16.resize(gainscout::utf8_to_utf16(argument, utf16));
    expected.push_back(std::move(utf16));
  }
  if (gainscout::testing::split_windows_command_line(line) != expected) std::abort();
  return 0;
}
