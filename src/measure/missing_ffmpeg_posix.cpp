/*
 * Builds the note for a missing ffmpeg from the given program name and fixed install advice,
 * ending in a line feed.
 */
#include <string>

#include "measure/measurement_pass.hpp"

namespace gainscout {

std::string missing_ffmpeg_note(std::string_view program) {
  std::string note = "note: ";
  note += program;
  note +=
      " runs ffmpeg from the PATH, and no folder on it holds one: install ffmpeg (on Debian and "
      "Ubuntu: sudo apt install ffmpeg) or put the folder that holds it on the PATH\n";
  return note;
}

}  // namespace gainscout
