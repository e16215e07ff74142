/*
 * Checks the warning lines that are built from what ffmpeg's diagnostic output says about an
 * input: several audio streams, the resampling of a dynamic second pass, and decoding errors.
 * Input records come from a captured diagnostic or from a short text given to a LineTail, which is
 * fed first and then finished to hand over what it kept. The tests alter copies of such a record
 * and compare the whole warning, final line feed included. An empty string stands for no warning.
 */
#include "report/input_warning.hpp"

#include <gtest/gtest.h>

#include "measure/line_tail.hpp"

#include <string>
#include <vector>

#include "captures.hpp"
#include "report/linearity_warning.hpp"
#include "support/text_tail.hpp"

namespace gainscout {
namespace {

// Reads the capture again on every call, so a test can change its record without affecting
// another. The expected lines rest on its contents: 0:1 (eng) is measured, 0:2 (fre) has a title,
// and the measured rate is 44100 Hz.
InputRecord two_tracks() {
  return testing::tail_of_text(read_capture("two-audio-tracks-5.1-linux.stderr")).input;
}

TEST(SeveralStreamsWarning, NamesTheMeasuredStreamAndHowToKeepTheOthersSafe) {
  struct Row {
    const char* what;
    std::string input;
    InputRecord record;
    std::string line;
  };
  // Only the measured stream changes, so the two swap roles: 0:2 is described and mapped, and 0:1
  // becomes the one to extract.
  InputRecord measured_second = two_tracks();
  measured_second.measured = "0:2";
  // Both streams are still listed, but nothing says which one was measured, so no advice can be
  // given.
  InputRecord unmapped = two_tracks();
  unmapped.measured.clear();
  // The list and the count are separate fields and have to shrink together, or the record would
  // contradict itself.
  InputRecord one = two_tracks();
  one.audio.pop_back();
  one.audio_count = 1;
  // Quoting depends on the place: a name with spaces stays bare in the prefix but is quoted inside
  // the ffmpeg command, while a line feed is escaped and quoted in both.
  const std::vector<Row> rows{
      {"the first of two", "two.mkv", two_tracks(),
       "gainscout: warning: two.mkv: the input has 2 audio streams and loudnorm measured stream "
       "0:1 (eng) only: apply the option string to that stream alone (-map 0:v? -map 0:1), and "
       "measure another stream on its own after extracting it (ffmpeg -i two.mkv -map 0:2 -c "
       "copy track.mka)\n"},
      {"the second, with its title, from a name with spaces", "My Film (2024).mkv", measured_second,
       "gainscout: warning: My Film (2024).mkv: the input has 2 audio streams and loudnorm "
       "measured stream 0:2 (fre, \"Director's commentary\") only: apply the option string to "
       "that stream alone (-map 0:v? -map 0:2), and measure another stream on its own after "
       "extracting it (ffmpeg -i \"My Film (2024).mkv\" -map 0:1 -c copy track.mka)\n"},
      {"a name that must not reach the terminal", "a\nb.mkv", two_tracks(),
       "gainscout: warning: \"a\\nb.mkv\": the input has 2 audio streams and loudnorm measured "
       "stream 0:1 (eng) only: apply the option string to that stream alone (-map 0:v? -map "
       "0:1), and measure another stream on its own after extracting it (ffmpeg -i "
       "\"a\\nb.mkv\" -map 0:2 -c copy track.mka)\n"},
      {"one stream", "one.mkv", one, ""},
      {"no mapping seen", "two.mkv", unmapped, ""},
      {"no description", "two.mkv", InputRecord{}, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(several_streams_warning(row.input, row.record), row.line) << row.what;
  }
}

// A dynamic second pass resamples to 192 kHz: one line after the causes says how to keep the
// input's rate; a pass that fails gets none.
TEST(LinearityWarnings, AddTheSampleRateLineOnceForADynamicPass) {
  const InputRecord record = two_tracks();
  // Builds a cause by hand, so this test does not depend on the prediction rule; members not set
  // here keep their defaults.
  const auto cause = [](LinearityCauseKind kind, MeasuredValue value, std::string text,
                        std::string target) {
    LinearityCause made{};
    made.kind = kind;
    made.value = value;
    made.text = std::move(text);
    made.target = std::move(target);
    return made;
  };
  const LinearityCause range =
      cause(LinearityCauseKind::RangeAboveLra, MeasuredValue::LRA, "20.70", "6");
  const LinearityCause peak =
      cause(LinearityCauseKind::PeakAboveTp, MeasuredValue::TP, "-1.00", "-2");
  // 120.00 lies outside the -99 to 99 accepted for measured_TP, so this cause means a failing
  // pass.
  const LinearityCause rejected =
      cause(LinearityCauseKind::OutOfRange, MeasuredValue::TP, "120.00", "");
  const std::string rate_line =
      "gainscout: warning: in.mkv: loudnorm's dynamic mode resamples to 192 kHz, which a WAV or "
      "FLAC output keeps: add -ar 44100 (the input's rate) to the second pass\n";

  EXPECT_EQ(linearity_warnings({}, "in.mkv", record), "");
  // Both causes make the pass dynamic, yet the rate line comes once, after them, and the causes
  // keep the order given.
  EXPECT_EQ(linearity_warnings({peak, range}, "in.mkv", record),
            linearity_warning(peak, "in.mkv") + linearity_warning(range, "in.mkv") + rate_line);
  EXPECT_EQ(linearity_warnings({rejected}, "in.mkv", record),
            linearity_warning(rejected, "in.mkv"));
  // A stream line without a rate (ffmpeg leaves " N Hz" out when it is 0): the usual 48 kHz,
  // not whatever a stream's rate is before it is read.
  LineTail opus;
  // The mapping names a measured stream here, unlike the empty record below, so only the rate is
  // lacking.
  opus.feed(
      "Input #0, ogg, from 'in.mkv':\n  Stream #0:0: Audio: opus\nStream mapping:\n"
      "  Stream #0:0 -> #0:0 (opus (native) -> pcm_s16le (native))\n");
  EXPECT_EQ(resampling_warning("in.mkv", opus.finish().input),
            "gainscout: warning: in.mkv: loudnorm's dynamic mode resamples to 192 kHz, which a WAV "
            "or FLAC output keeps: add -ar 48000 to the second pass\n");
  // Without the rate of the measured stream, the usual 48 kHz.
  EXPECT_EQ(linearity_warnings({range}, "in.mkv", InputRecord{}),
            linearity_warning(range, "in.mkv") +
                "gainscout: warning: in.mkv: loudnorm's dynamic mode resamples to 192 kHz, which "
                "a WAV or FLAC output keeps: add -ar 48000 to the second pass\n");
}

// A damaged input: the count and the first line of ffmpeg's decoding errors, counted as the
// tail reads them, in whatever pieces; none, no line.
TEST(DecodingWarning, CountsTheLinesAndQuotesTheFirst) {
  // Three lines count: the repeated "Header missing" counts twice, and the progress lines, ended
  // by a bare carriage return, do not count.
  const std::string text =
      "Input #0, mp3, from 'in.mp3':\nStream mapping:\n"
      "size=N/A time=00:00:00.00 bitrate=N/A speed=N/A    \r[mp3float @ 0x5] Header missing\r\n"
      "Error while decoding stream #0:0: Invalid data found when processing input\n"
      "size=N/A time=00:00:01.00 bitrate=N/A speed=9x\r"
      "[mp3float @ 0x5] Header missing\n";
  // One byte splits even the "\r\n", 7 cuts inside lines, and 4096 passes the whole text at once.
  for (std::size_t size : {1u, 7u, 4096u}) {
    LineTail tail;
    for (std::size_t at = 0; at < text.size(); at += size) tail.feed(text.substr(at, size));
    const DiagnosticTail kept = tail.finish();
    EXPECT_EQ(kept.decoding_errors, 3u) << size;
    EXPECT_EQ(kept.first_decoding_error, "[mp3float @ 0x5] Header missing") << size;
  }
  EXPECT_EQ(decoding_warning("in.mp3", 3, "[mp3float @ 0x5] Header missing"),
            "gainscout: warning: in.mp3: ffmpeg reported 3 decoding errors; the measurement covers "
            "what it could decode: \"[mp3float @ 0x5] Header missing\"\n");
  // One error takes the singular, and the escape byte is written out so that it cannot act on a
  // terminal.
  EXPECT_EQ(decoding_warning("in.mp3", 1, "x\x1B"),
            "gainscout: warning: in.mp3: ffmpeg reported 1 decoding error; the measurement covers "
            "what it could decode: \"x\\u{1b}\"\n");
  EXPECT_EQ(decoding_warning("in.mp3", 0, ""), "");
}

}  // namespace
}  // namespace gainscout
