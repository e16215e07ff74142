/*
 * Defines a build_command_line that ignores both parameters and returns an empty string.
 */
#include "measure/command_line_quoting.hpp"

namespace gainscout {

std::u16string build_command_line(std::string_view, std::span<const std::string>) { return {}; }

}  // namespace gainscout
