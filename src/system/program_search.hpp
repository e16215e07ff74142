#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gainscout {

// The folders that Windows searches for a program started by its bare name, in the system's
// order, less the current folder: the folder of this program, the system folder, the Windows
// folder, then each absolute entry of PATH (split at ";", one pair of enclosing double quotes
// removed; empty and relative entries skipped). Absolute is a drive letter, a colon and a
// separator, or two separators at the start (program_search.cpp lists the forms). The current
// folder is where the user's media is, often a downloaded folder, and a program planted there
// would run with the user's rights; a relative entry such as "." or "bin" would lead there after
// all.
struct ProgramFolders {
  std::u16string executable_folder;
  std::u16string system_folder;
  std::u16string windows_folder;
  std::u16string path_variable;
};

// The paths to try for `name`, in order: each folder, a backslash unless the folder ends with a
// separator, the name and ".exe". Allocates the result.
std::vector<std::u16string> program_candidates(std::u16string_view name,
                                               const ProgramFolders& folders);

}  // namespace gainscout
