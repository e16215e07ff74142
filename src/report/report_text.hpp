#pragma once

#include <string>
#include <string_view>

namespace gainscout {

// Cuts the loudnorm report out of ffmpeg's diagnostic text: the 12 lines that end with the last
// line that is exactly "}" (the last 12 lines when there is none), joined with line feeds.
// A carriage return before a line feed is part of the line end. Throws a FatalError that quotes
// ffmpeg's last line when there are fewer than 12 lines up to there.
std::string cut_report_text(std::string_view diagnostic);

}  // namespace gainscout
