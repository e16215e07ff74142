/*
 * Allows progress on terminals only; an unset TERM differs from "dumb" and passes.
 */
#include "system/terminal.hpp"

namespace gainscout {

bool progress_allowed(bool is_terminal, std::optional<std::string_view> term) noexcept {
  return is_terminal && term != "dumb";
}

}  // namespace gainscout
