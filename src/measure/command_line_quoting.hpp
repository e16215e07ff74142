#pragma once

#include <span>
#include <string>
#include <string_view>

namespace gainscout {

// The one command-line string that the Windows process creation takes, in UTF-16, quoted so
// that the child's standard splitting gives back exactly the program name and the arguments.
std::u16string build_command_line(std::string_view program, std::span<const std::string> arguments);

}  // namespace gainscout
