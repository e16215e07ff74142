/*
 * Builds the note for a missing ffmpeg.exe; the program name goes in twice, the second time with
 * .exe appended.
 */
#include <string>

#include "measure/measurement_pass.hpp"

namespace gainscout {

std::string missing_ffmpeg_note(std::string_view program) {
  std::string note = "note: ";
  note += program;
  note +=
      " runs ffmpeg.exe from its own folder, the system folders or the PATH, and none of them "
      "holds one: put the bin folder of an ffmpeg build for Windows on the PATH, or ffmpeg.exe "
      "beside ";
  note += program;
  note += ".exe\n";
  return note;
}

}  // namespace gainscout
