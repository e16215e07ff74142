/*
 * Lists the full paths at which a Windows program may be found, in search order: the fixed folders
 * first, then the PATH entries from left to right. Nothing here looks at the disk, and duplicates
 * are kept.
 */
#include "measure/program_search.hpp"

#include <algorithm>

namespace gainscout {
namespace {

void add_candidate(std::u16string_view folder, std::u16string_view name,
                   std::vector<std::u16string>& candidates) {
  if (folder.size() >= 2 && folder.front() == u'"' && folder.back() == u'"') {
    folder = folder.substr(1, folder.size() - 2);
  }
  // Checked after unquoting, so that a bare "" is dropped too; back() below needs a character.
  if (folder.empty()) return;
  std::u16string candidate(folder);
  if (candidate.back() != u'\\' && candidate.back() != u'/') candidate += u'\\';
  candidate += name;
  candidate += u".exe";
  candidates.push_back(std::move(candidate));
}

}  // namespace

std::vector<std::u16string> program_candidates(std::u16string_view name,
                                               const ProgramFolders& folders) {
  std::vector<std::u16string> candidates;
  add_candidate(folders.executable_folder, name, candidates);
  add_candidate(folders.system_folder, name, candidates);
  add_candidate(folders.windows_folder, name, candidates);
  std::u16string_view path = folders.path_variable;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find(u';'), path.size());
    add_candidate(path.substr(0, end), name, candidates);
    // The last entry may have no semicolon after it, so the step is clamped to what is left.
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return candidates;
}

}  // namespace gainscout
