#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>

#include "system/process_start.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

struct LocalFreeDeleter {
  void operator()(LPWSTR* words) const noexcept { LocalFree(words); }
};

ArgumentWord convert_word(const wchar_t* word) {
  const std::u16string units(word, word + std::wcslen(word));
  return utf16_to_utf8(units);
}

}  // namespace

// A Windows process starts with its standard handles as the parent gave them, missing ones
// included, which the stream code handles on each write; there is no signal state to repair.
void repair_process_state() {}

// The C runtime's argv went through the active code page, which loses every character outside
// it; the words come from the UTF-16 command line instead, split by the system's own rules. A
// word holding an unpaired surrogate has no UTF-8 form and is marked as not valid Unicode.
std::vector<ArgumentWord> read_argument_words(int, char**) {
  int count = 0;
  const std::unique_ptr<LPWSTR[], LocalFreeDeleter> words(
      CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<ArgumentWord> result;
  // The splitting fails only when memory runs out; the run then sees no words at all.
  if (!words) return result;
  const auto size = static_cast<std::size_t>(std::max(count, 0));
  result.reserve(size);
  for (std::size_t index = 0; index < size; ++index) result.push_back(convert_word(words[index]));
  return result;
}

}  // namespace gainscout
