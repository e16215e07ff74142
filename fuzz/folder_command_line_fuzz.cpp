// The folder program's command line: random words (split at NUL bytes; the seeds bring every
// option in its spellings, presets, targets, -a lists and "--") must be read without a crash
// into a request whose figures hold, or a refusal of one line; help and version come only from
// their words ("/?" among them).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "folder/folder_command_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<gainscout::ArgumentWord> words{std::string("gainscout-folder")};
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\0', at), text.size());
    words.emplace_back(std::string(text.substr(at, end - at)));
    at = end + 1;
  }
  const gainscout::FolderCommandLine line = gainscout::read_folder_command_line(words);
  if (const auto* request = std::get_if<gainscout::FolderRequest>(&line)) {
    if (request->jobs > 9999) std::abort();
    for (const std::string& choice : request->audio) {
      if (choice.empty() || choice.find(',') != std::string::npos) std::abort();
    }
    if (request->report && request->report->empty()) std::abort();
    if (request->skip_within && !(*request->skip_within >= 0 && *request->skip_within <= 10)) {
      std::abort();
    }
    if (request->album && request->dynamic) std::abort();
    if (request->check_only && (request->dry_run || request->force || request->dynamic ||
                                !request->check || request->skip_within)) {
      std::abort();
    }
  } else if (const auto* error = std::get_if<gainscout::FolderCommandLineError>(&line)) {
    if (error->message.empty() || error->message.find('\n') != std::string::npos) std::abort();
    if (!error->notes.empty() && error->notes.back() != '\n') std::abort();
  } else {
    bool asked = false;
    for (const auto& word : words) {
      asked = asked || *word == "-h" || *word == "--help" || *word == "/?" || *word == "-V" ||
              *word == "--version";
    }
    if (!asked) std::abort();
  }
  return 0;
}
