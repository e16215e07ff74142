/*
 * Builds the text of warnings about an input that was measured but may mislead: several audio
 * streams, or frames that failed to decode. Both warning builders start from warning_prefix and
 * return either one whole line with its line feed or an empty string, so a caller can append the
 * result unconditionally. Nothing is printed here.
 */
#include "report/input_warning.hpp"

#include "text/quoted_text.hpp"

namespace gainscout {
namespace {

// The input for a command line the user may paste: as it is, unless a shell would split it or
// read something into it; then between double quotes, which bash, zsh, fish, PowerShell and CMD
// all take.
std::string in_command(std::string_view input) {
  const std::string shown = shown_name(input);
  // A name that shown_name changed goes in as returned; the quotes below are only for an unchanged
  // one.
  if (shown != input) return shown;
  if (input.find_first_of(" \t&|;<>()$`'\"*?[]#~!%^,{}=") == std::string_view::npos) {
    return shown;
  }
  return '"' + shown + '"';
}

// "stream 0:1 (eng, "Commentary")"
std::string stream_text(const InputStream& stream) {
  std::string text = "stream " + stream.index;
  std::string details = stream.language;
  if (!stream.title.empty()) {
    // The comma needs a language before it: a title alone gives ("Commentary"), and neither gives
    // just "stream 0:1".
    if (!details.empty()) details += ", ";
    const std::string title = shown_name(stream.title);
    details += title == stream.title ? '"' + title + '"' : title;
  }
  if (!details.empty()) text += " (" + details + ")";
  return text;
}

}  // namespace

std::string warning_prefix(std::string_view input) {
  return "gainscout: warning: " + shown_name(input) + ": ";
}

std::string several_streams_warning(std::string_view input, const InputRecord& record) {
  const InputStream* measured = record.measured_stream();
  if (record.audio_count < 2 || measured == nullptr) return {};
  const InputStream* other = nullptr;
  for (const InputStream& stream : record.audio) {
    // Compares addresses, not contents, so measured_stream must point into record.audio; a pointer
    // to a copy would let the measured stream be picked as the other one.
    if (&stream != measured) {
      other = &stream;
      break;
    }
  }
  std::string line = warning_prefix(input);
  line += "the input has " + std::to_string(record.audio_count) +
          " audio streams and loudnorm measured " + stream_text(*measured) +
          " only: apply the option string to that stream alone (-map 0:v? -map " + measured->index +
          ")";
  // audio_count is held apart from the list, so a count of 2 with only the measured stream listed
  // leaves out this advice.
  if (other != nullptr) {
    line += ", and measure another stream on its own after extracting it (ffmpeg -i " +
            in_command(input) + " -map " + other->index + " -c copy track.mka)";
  }
  line += '\n';
  return line;
}

std::string decoding_warning(std::string_view input, std::uint64_t count,
                             std::string_view first_line) {
  if (count == 0) return {};
  return warning_prefix(input) + "ffmpeg reported " + std::to_string(count) + " decoding error" +
         (count == 1 ? "" : "s") +
         "; the measurement covers what it could decode: " + quoted(first_line) + "\n";
}

}  // namespace gainscout
