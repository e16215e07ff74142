#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What gainscout keeps of ffmpeg's standard error, as plain data: the readers that build it are
// measure/input_record.hpp and measure/line_tail.hpp; the report stage and the folder program
// read it.

namespace gainscout {

// One audio stream of the input, as ffmpeg describes it before the analysis:
//   Stream #0:1[0x2](eng): Audio: aac (LC), 48000 Hz, stereo, fltp (default)
// with the title from the stream's Metadata lines. Texts are decoded as UTF-8 (each ill-formed
// subpart one U+FFFD); a text ffmpeg does not give is empty.
struct InputStream {
  std::string index;  // "0:1": the input and the stream, as -map takes it
  std::string language;
  std::string title;
  std::string codec;              // "aac (LC)"
  std::uint32_t sample_rate = 0;  // Hz; 0 when not given
  std::string layout;             // "stereo", "5.1(side)", "2 channels"
  std::string sample_format;      // "fltp", "s16", "s32"; empty when not given
  std::uint32_t bits = 0;         // the "(24 bit)" after a sample format; 0 when not given
  std::uint32_t bit_rate = 0;     // kb/s; 0 when not given
  // The dispositions at the end of its line, as -disposition takes them: "default+comment";
  // empty for none.
  std::string disposition;

  // The codec's name alone, as ffmpeg's encoders are named after it: "aac" of "aac (LC)".
  std::string_view codec_name() const noexcept {
    return std::string_view(codec).substr(0, std::string_view(codec).find(' '));
  }

  bool operator==(const InputStream&) const = default;
};

// A picture stream that stands for a file's cover art: "Video: mjpeg ..., 600x600 ... (attached
// pic)", with the title and comment of its Metadata lines (ffmpeg gives the ID3 and FLAC picture
// type as the comment: "Cover (front)").
struct AttachedPicture {
  std::string index;  // "0:1"
  std::string codec;  // "mjpeg", "png"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string title;
  std::string comment;

  bool operator==(const AttachedPicture&) const = default;
};

// What ffmpeg said of its input before loudnorm reported: the lines from "Input #0, ..." to the
// end of "Stream mapping:". Only the first input's own lines count: a later "Input #1", the
// streams of the Output section and lines of any other kind are not the input's.
struct InputRecord {
  // Whether an "Input #0" line was seen: without one the rest is empty.
  bool described = false;
  // The Duration line's time in seconds; none for "N/A" or no such line.
  std::optional<double> duration;
  // The Duration line's bit rate of the whole file in kb/s; 0 for "N/A" or no such line.
  std::uint32_t bit_rate = 0;
  // The audio streams in ffmpeg's order, at most max_streams of them; audio_count counts all.
  std::vector<InputStream> audio;
  std::size_t audio_count = 0;
  std::size_t video_count = 0;  // cover art too
  std::size_t other_count = 0;  // subtitles, data and attachments
  // The video streams that are cover art, at most max_streams of them.
  std::vector<AttachedPicture> pictures;
  // The index of the stream that the mapping sends to loudnorm ("0:1"); empty when the text
  // has no mapping, as when ffmpeg stopped before it.
  std::string measured;

  static constexpr std::size_t max_streams = 64;
  // Each text is cut to this many bytes, so that a record stays small whatever the input.
  static constexpr std::size_t max_text = 256;

  // The measured stream among the kept ones, or nullptr.
  const InputStream* measured_stream() const noexcept;

  bool operator==(const InputRecord&) const = default;
};

// What the standard meter printed of one track: the figures of its last 100 ms block, at the
// meter's full precision (three decimals; the true peak as a linear value), and the true peak
// of its summary, in tenths of a dB but over every sample, the last block's included.
struct TrackMeter {
  std::optional<double> i;                // LUFS; -70 when no block was above the gate
  std::optional<double> lra;              // LU
  std::optional<double> true_peak;        // linear, the highest of the channels
  std::optional<double> summary_peak_db;  // dBTP
  // The momentary loudness (LUFS) of each 400 ms block, one every 100 ms, that passes the
  // absolute gate (-70 LUFS): the blocks that BS.1770 gates, for pooling the tracks of an album.
  std::vector<double> blocks{};
  std::optional<double> max_short_term{};  // LUFS, the highest of the 3 s windows
  // The 100 ms frames printed, how many of `blocks` end within the track's opening (its first
  // opening_seconds), and the opening's true peak: a try of that opening alone is measured
  // against them.
  std::size_t frames = 0;
  std::size_t opening_blocks = 0;
  std::optional<double> opening_peak{};  // linear, as true_peak, over the opening
  static constexpr int opening_seconds = 10;

  bool operator==(const TrackMeter&) const = default;
};

// What the report stage needs of ffmpeg's standard error, decoded as UTF-8 (each maximal
// ill-formed subpart one U+FFFD, as decode_diagnostic_text decodes). The text's lines are the
// pieces between line feeds, each without one carriage return at its end; a text that ends with
// a line feed has no empty line after it, and blank lines inside the text are lines.
struct DiagnosticTail {
  // The most lines that a loudness report has, and so the most of report_lines.
  static constexpr std::size_t report_size = 12;

  // The lines that end at the last line that is exactly "}", at most 12 of them, oldest first;
  // the last 12 lines of the text when no line is "}".
  std::vector<std::string> report_lines;
  // How many lines of the text come before report_lines.
  std::uint64_t lines_before_report = 0;
  // Whether some line is exactly "}".
  bool has_closing_line = false;
  // The last lines that hold something besides spaces, tabs and carriage returns, at most 8,
  // oldest first: what ffmpeg said last, whatever blank lines follow it.
  std::vector<std::string> last_lines;
  // How many lines the whole text has.
  std::uint64_t line_count = 0;
  // The lines in which ffmpeg reported a frame it could not decode, and the first of them (at
  // most LineTail::decisive_size bytes).
  std::uint64_t decoding_errors = 0;
  std::string first_decoding_error;
  // With an analysis of every track (track_reports.hpp): each audio track's report text, by the
  // track's number among the audio streams; empty for a track that printed none.
  std::vector<std::string> track_reports;
  // With the standard meter on every track: what it printed of each, by the same numbers.
  std::vector<TrackMeter> track_meters;

  // What ffmpeg wrote, as far as a person reading it is concerned.
  enum class Said { Nothing, OnlyBlankLines, Lines };
  Said said() const noexcept {
    if (!last_lines.empty()) return Said::Lines;
    return line_count == 0 ? Said::Nothing : Said::OnlyBlankLines;
  }
  // What ffmpeg said of the input before the analysis.
  InputRecord input;
  // How ffmpeg ended: its exit status, 128 plus the signal that ended it, as a shell gives it.
  int exit_status = 0;
  // The first line that says why ffmpeg stopped, wherever it stands (empty when none does): one
  // from loudnorm, one that names the input (the input as given, then ": "), or an error of
  // opening the input or the output. At most LineTail::decisive_size bytes of it.
  std::string decisive_line;
};

}  // namespace gainscout
