#pragma once

#include <optional>
#include <string>

namespace gainscout {

// One argument word converted to UTF-8 by the platform, or nothing when the word is not valid
// Unicode (bytes that are not UTF-8 on POSIX, an unpaired surrogate on Windows).
using ArgumentWord = std::optional<std::string>;

}  // namespace gainscout
