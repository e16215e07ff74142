#pragma once

#include <string>
#include <string_view>

#include "measure/ffmpeg_output.hpp"
#include "text/quoted_text.hpp"
#include "values/target_names.hpp"
#include "values/target_value.hpp"

namespace gainscout {

// The lines beneath the first line of the fatal report when ffmpeg stopped without a loudness
// report, each "note: ..." with its line end. First, for the failures that users cause, what
// happened and what to do, in their words: an input that does not exist, is a folder, cannot be
// read or is not media; an input without audio; a target that loudnorm rejects (with its range
// from ffmpeg's "out of range" line). Then what ffmpeg said: its decisive line first, then its
// last lines, each once, a progress line (joined by carriage returns) by its last segment only.
// `first_line_quotes_last` says whether the first line quotes ffmpeg's last line already; then
// it is not shown again. `input` and `targets` are the run's; `quote` quotes ffmpeg's lines.
// Allocates the text.
std::string no_report_note(std::string_view input, const Targets& targets,
                           const DiagnosticTail& tail, bool first_line_quotes_last,
                           Quoting quote = quoted);

// Whether ffmpeg could not open the input as media at all: it found invalid data where a
// format begins, or took it for a format by a weak guess and could not read it.
bool opened_as_no_media(std::string_view input, const DiagnosticTail& tail);

// ffmpeg's exit status, with what it means where it is one of ffmpeg's error codes, which ffmpeg
// exits with as they are on Windows (-22) and by their low byte elsewhere (234): "234 (ffmpeg's
// error 22: Invalid argument)". 255, and -1, is also how ffmpeg ends on a signal: no error.
std::string ffmpeg_status(int code);

// "it has no audio track (it has 1 video stream)": why a file without audio is left alone.
std::string no_audio_reason(const InputRecord& record);

// The note beneath "TargetParseError { ... }": which option, the word given, and what it takes,
// with examples of the option's own. A word that is inf or NaN in another case ("Inf", "nan")
// gets the spelling that is taken.
std::string target_note(const TargetName& target, std::string_view word);

}  // namespace gainscout
