#pragma once

#include <cstddef>
#include <string_view>

namespace gainscout {

// Whether two language tags name one language: the same tag in any case, or two codes of one
// language in ISO 639 ("de", "deu" and "ger"). Pure.
bool same_language(std::string_view a, std::string_view b) noexcept;

// Whether a choice of -a names an audio track: its number among the file's audio tracks, or its
// language. Pure.
bool chooses(std::string_view choice, std::size_t track, std::string_view language) noexcept;

}  // namespace gainscout
