#include "text/diagnostic_text.hpp"

#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

std::string decode_diagnostic_text(std::string bytes) {
  const std::string_view view(bytes);
  std::size_t position = valid_utf8_length(view);
  if (position == view.size()) return bytes;

  // Each replacement grows the text by at most two bytes (one byte becomes three); one
  // reservation for the common case of a few stray bytes keeps it to a single allocation.
  std::string text;
  text.reserve(view.size() + view.size() / 8 + 16);
  text.append(view.substr(0, position));
  while (position < view.size()) {
    const std::size_t start = position;
    if (decode_next_character(view, position).well_formed) {
      text.append(view.substr(start, position - start));
    } else {
      text.append(replacement_character);
    }
  }
  return text;
}

}  // namespace gainscout
