/*
 * Looks up the needed filters by exact name in a fixed order, stopping at the first one absent.
 */
#include "folder/media_tools.hpp"

#include <algorithm>

namespace gainscout {

std::optional<std::string> missing_filter(const ToolListing& filters, bool dynamic) {
  if (filters.names.empty()) return std::nullopt;
  for (std::string_view needed : {"ebur128", "ametadata", "volume", "loudnorm"}) {
    // With dynamic false, a listing that lacks only loudnorm yields none.
    if (needed == "loudnorm" && !dynamic) continue;
    if (std::find(filters.names.begin(), filters.names.end(), needed) == filters.names.end()) {
      return std::string(needed);
    }
  }
  return std::nullopt;
}

}  // namespace gainscout
