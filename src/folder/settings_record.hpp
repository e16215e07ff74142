#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "folder/folder_command_line.hpp"

namespace gainscout {

// The tag in which an output records the settings that made it, where its container takes
// one: a later run with other settings writes it again.
inline constexpr std::string_view settings_tag = "GAINSCOUT_FOLDER";

// The settings that decide what an output is, as its tag holds them: "I=-16 LRA=6 TP=-1
// linear", with " audio=0,eng" when -a chose tracks. Pure.
std::string settings_record(const FolderRequest& request);

// The value of the settings tag in what "ffmpeg -i FILE" printed of a file ("    KEY : value"
// in a Metadata block, of the file or of a stream, the key in any case); none when it has
// none. Pure.
std::optional<std::string> read_settings_record(std::string_view ffmpeg_output);

}  // namespace gainscout
