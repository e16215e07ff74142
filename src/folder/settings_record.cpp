/*
 * Writes a run's settings as one line of text, and finds such a line again in what ffmpeg printed
 * of a file. The reader returns the value unparsed, so changed wording or order in the writer no
 * longer equals records already written.
 */
#include "folder/settings_record.hpp"

#include <algorithm>

#include "text/ascii_case.hpp"
#include "values/target_value.hpp"

namespace gainscout {
std::string settings_record(const FolderRequest& request) {
  std::string record = "I=";
  format_target(request.targets.i, record);
  record += " LRA=";
  format_target(request.targets.lra, record);
  record += " TP=";
  format_target(request.targets.tp, record);
  record += request.dynamic ? " dynamic" : " linear";
  // album_by_tags shows only when album is set; alone it leaves no trace in the record.
  if (request.album) record += request.album_by_tags ? " album-by-tags" : " album";
  if (request.dual_mono) record += " dual-mono";
  for (std::size_t at = 0; at < request.audio.size(); ++at) {
    record += at == 0 ? " audio=" : ",";
    record += request.audio[at];
  }
  return record;
}

std::optional<std::string> read_settings_record(std::string_view ffmpeg_output) {
  while (!ffmpeg_output.empty()) {
    const std::size_t end = std::min(ffmpeg_output.find('\n'), ffmpeg_output.size());
    std::string_view line = ffmpeg_output.substr(0, end);
    ffmpeg_output.remove_prefix(std::min(end + 1, ffmpeg_output.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    // "    GAINSCOUT_FOLDER: I=-16 LRA=6 TP=-1 linear": ffmpeg pads the key to its column.
    const std::size_t key = line.find_first_not_of(' ');
    // The key must be indented: a line starting at column 0 is skipped, as is a blank one.
    if (key == 0 || key == std::string_view::npos) continue;
    line.remove_prefix(key);
    if (line.size() <= settings_tag.size() ||
        !same_ignoring_case(line.substr(0, settings_tag.size()), settings_tag)) {
      continue;
    }
    line.remove_prefix(settings_tag.size());
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    // A longer key that merely begins with the tag fails here: neither padding nor the colon
    // follows.
    if (!line.starts_with(": ")) continue;
    return std::string(line.substr(2));
  }
  return std::nullopt;
}

}  // namespace gainscout
