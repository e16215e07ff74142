#pragma once

#include <span>
#include <string>
#include <string_view>

namespace gainscout {

// The one command-line string that the Windows process creation takes, in UTF-16, quoted so
// that the child's standard splitting (the C runtime's rules, which CommandLineToArgvW shares
// for these strings) gives back exactly the program name and the arguments:
// - the program name is always enclosed in double quotes;
// - an argument is enclosed in double quotes when it is empty or holds a space or a tab;
// - n backslashes before a double quote become 2n+1 backslashes and the quote;
// - a quoted argument that ends in n backslashes gets n more before its closing quote;
// - every other backslash is copied unchanged.
// The texts are UTF-8 (an ill-formed sequence would become U+FFFD). The string's own
// terminator is the NUL that the system call needs; data() of the result is the writable
// buffer it asks for. Allocates the result only.
std::u16string build_command_line(std::string_view program, std::span<const std::string> arguments);

}  // namespace gainscout
