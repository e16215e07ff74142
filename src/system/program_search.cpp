#include "system/program_search.hpp"

#include <algorithm>

namespace gainscout {
namespace {

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// Whether the system resolves `folder` without the current folder; Go's os/exec draws the same
// line since 1.19. Absolute are a drive letter with a colon and a separator ("C:\x", "D:/media/"),
// and anything that begins with two separators: a UNC path ("\\server\share"), written with
// either separator ("//server/share" is the same share to the system), and the "\\?\" and
// "\\.\" forms, which name a device or a path in the system's own namespace and are never
// taken from the current folder either. Everything else is relative: "bin", ".", ".\" and
// "sub\.." are taken from the current folder, "\foo" from the current folder's drive and "C:foo"
// from the current folder of drive C.
bool is_absolute(std::u16string_view folder) {
  if (folder.size() >= 2 && is_separator(folder[0]) && is_separator(folder[1])) return true;
  if (folder.size() < 3) return false;
  const char16_t drive = folder[0];
  const bool letter = (drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z');
  return letter && folder[1] == u':' && is_separator(folder[2]);
}

std::u16string_view unquoted(std::u16string_view folder) {
  if (folder.size() >= 2 && folder.front() == u'"' && folder.back() == u'"') {
    return folder.substr(1, folder.size() - 2);
  }
  return folder;
}

void add_candidate(std::u16string_view folder, std::u16string_view name,
                   std::vector<std::u16string>& candidates) {
  if (folder.empty()) return;
  std::u16string candidate(folder);
  if (!is_separator(candidate.back())) candidate += u'\\';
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
    // A relative entry would lead the search into the current folder after all, to the
    // program planted there that the search exists to pass by.
    const std::u16string_view folder = unquoted(path.substr(0, end));
    if (is_absolute(folder)) add_candidate(folder, name, candidates);
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return candidates;
}

}  // namespace gainscout
