/*
 * Matches a choice against a track's number or its language, comparing language codes through the
 * language_codes table.
 */
#include "folder/track_choice.hpp"

#include <algorithm>
#include <charconv>

#include "folder/language_codes.hpp"
#include "text/ascii_case.hpp"

namespace gainscout {
namespace {

// The codes of the language that `tag` is one of; nullptr when it has only the one.
const LanguageCodes* codes_of(std::string_view tag) {
  for (const LanguageCodes& codes : language_codes) {
    if (same_ignoring_case(tag, codes.two_letter) || same_ignoring_case(tag, codes.terminology) ||
        same_ignoring_case(tag, codes.bibliographic)) {
      return &codes;
    }
  }
  return nullptr;
}

}  // namespace

bool same_language(std::string_view a, std::string_view b) noexcept {
  if (a.empty() || b.empty()) return false;
  if (same_ignoring_case(a, b)) return true;
  const LanguageCodes* codes = codes_of(a);
  // Both tags must reach the same table entry, as "ger" and "deu" do; without the null test, two
  // different unlisted tags would count as equal.
  return codes != nullptr && codes == codes_of(b);
}

bool chooses(std::string_view choice, std::size_t track, std::string_view language) noexcept {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(choice.data(), choice.data() + choice.size(), number);
  // The whole choice must parse as a number: "2x", an empty choice or an overflowing one goes on
  // to the language test.
  if (error == std::errc() && end == choice.data() + choice.size()) return number == track;
  return same_language(choice, language);
}

}  // namespace gainscout
