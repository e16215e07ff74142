// Any argument list through build_command_line and back through the standard Windows splitting
// gives the same arguments.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "measure/command_line_quoting.hpp"
#include "measure/diagnostic_text.hpp"
#include "windows_split.hpp"

namespace {

// Arguments reach build_command_line as UTF-8, which the program has already checked.
std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const char32_t c = gainscout::decode_next_character(text, at).code_point;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (true) {
    const std::size_t end = rest.find('\0');
    std::string argument(rest.substr(0, end));
    if (gainscout::decode_diagnostic_text(argument) != argument) return 0;
    arguments.push_back(std::move(argument));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  const std::u16string line = gainscout::build_command_line("ffmpeg", arguments);
  std::vector<std::u16string> expected{u"ffmpeg"};
  for (const std::string& argument : arguments) expected.push_back(to_utf16(argument));
  if (gainscout::testing::split_windows_command_line(line) != expected) std::abort();
  return 0;
}
