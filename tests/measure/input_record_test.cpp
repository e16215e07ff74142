#include "measure/input_record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/captures.hpp"
#include "support/text_tail.hpp"

namespace gainscout {
namespace {

InputRecord record_of(const std::string& text) { return testing::tail_of_text(text).input; }

InputStream stream(std::string index, std::string language, std::string title, std::string codec,
                   std::uint32_t rate, std::string layout, std::string format = "",
                   std::uint32_t bits = 0, std::uint32_t bit_rate = 0,
                   std::string disposition = "") {
  return {std::move(index),
          std::move(language),
          std::move(title),
          std::move(codec),
          rate,
          std::move(layout),
          std::move(format),
          bits,
          bit_rate,
          std::move(disposition)};
}

// The five-second tone of the captures, as 4.1 (indented by four, CRLF), 5.1 and 7.1 describe it.
TEST(InputRecord, ReadsTheCapturedDescriptionsOfEveryBuild) {
  for (const char* name : capture_names) {
    SCOPED_TRACE(name);
    const std::string text = read_capture(name);
    ASSERT_FALSE(text.empty());
    InputRecord expected;
    expected.described = true;
    expected.duration = 5.0;
    expected.bit_rate = 1411;
    // The codec is kept whole up to the comma, brackets included. A plain s16 carries no count in
    // brackets, so bits stays 0. The rate 1411 is expected twice, once for the whole input and
    // once for the stream.
    expected.audio = {stream("0:0", "", "", "pcm_s16le ([1][0][0][0] / 0x0001)", 44100, "stereo",
                             "s16", 0, 1411)};
    expected.audio_count = 1;
    expected.measured = "0:0";
    EXPECT_EQ(record_of(text), expected);
  }
}

// A video with two audio tracks: the mapping names the one measured, and only the input's own
// stream lines count, not those of the Output section. 7.1 writes the container's id in brackets;
// 9.0 shows an MP4 track's title as "name", which is not the title.
TEST(InputRecord, ReadsSeveralAudioStreamsAndTheOneMapped) {
  struct Row {
    std::string name, first_codec, second_codec, title;
    std::uint32_t first_rate, second_rate;
    double duration;
  };
  for (const auto& [name, first_codec, second_codec, title, first_rate, second_rate, duration] :
       std::vector<Row>{{"two-audio-tracks-5.1-linux.stderr", "aac (LC)", "aac (LC)",
                         "Director's commentary", 0, 0, 3.02},
                        {"two-audio-tracks-7.1-linux.stderr", "aac (mp4a / 0x6134706D)",
                         "aac (mp4a / 0x6134706D)", "", 69, 68, 3.04},
                        {"two-audio-tracks-9.0-linux.stderr", "aac (LC) (mp4a / 0x6134706D)",
                         "aac (LC) (mp4a / 0x6134706D)", "", 69, 69, 3.0}}) {
    SCOPED_TRACE(name);
    const InputRecord record = record_of(read_capture(name.c_str()));
    EXPECT_TRUE(record.described);
    ASSERT_TRUE(record.duration);
    EXPECT_NEAR(*record.duration, duration, 1e-9);
    EXPECT_EQ(
        record.audio,
        (std::vector<InputStream>{
            stream("0:1", "eng", "", first_codec, 44100, "mono", "fltp", 0, first_rate, "default"),
            stream("0:2", "fre", title, second_codec, 44100, "mono", "fltp", 0, second_rate)}));
    EXPECT_EQ(record.audio_count, 2u);
    EXPECT_EQ(record.video_count, 1u);
    EXPECT_EQ(record.other_count, 0u);
    EXPECT_EQ(record.measured, "0:1");
    ASSERT_NE(record.measured_stream(), nullptr);
    EXPECT_EQ(record.measured_stream()->language, "eng");
  }
}

TEST(InputRecord, TakesOnlyTheFirstInputsOwnLines) {
  struct Row {
    const char* what;
    std::string text;
    InputRecord expected;
  };
  // The record that head and mapping together describe, and the base that the variants below
  // change in one or two fields. The duration 00:02:00.50 is 2 * 60 + 0.5 = 120.5 seconds. The 900
  // kb/s belongs to the input as a whole; the stream line names no rate, so the stream's own stays
  // 0.
  InputRecord one_stream;
  one_stream.described = true;
  one_stream.duration = 120.5;
  one_stream.bit_rate = 900;
  one_stream.audio = {stream("0:0", "", "", "flac", 48000, "5.1(side)", "s32", 24)};
  one_stream.audio_count = 1;
  one_stream.measured = "0:0";
  // Some rows cut this text at "  Stream" or "  Duration" to put other lines before it. Changing
  // the indentation here would make find() return npos, and substr() would then throw.
  const std::string head =
      "Input #0, flac, from 'a.flac':\n"
      "  Duration: 00:02:00.50, start: 0.000000, bitrate: 900 kb/s\n"
      "  Stream #0:0: Audio: flac, 48000 Hz, 5.1(side), s32 (24 bit)\n";
  const std::string mapping =
      "Stream mapping:\n"
      "  Stream #0:0 -> #0:0 (flac (native) -> pcm_s16le (native))\n";

  // "N/A" in both fields leaves the duration unset and the rate 0. The variant after it keeps the
  // 900, since a malformed duration must not cost the bit rate on the same line.
  InputRecord no_duration = one_stream;
  no_duration.duration.reset();
  no_duration.bit_rate = 0;
  InputRecord no_duration_with_rate = no_duration;
  no_duration_with_rate.bit_rate = 900;
  InputRecord unmapped = one_stream;
  unmapped.measured.clear();
  InputRecord titled = one_stream;
  // The row's single byte FF is ill-formed UTF-8 and comes back as U+FFFD, three bytes long.
  titled.audio[0].title = "Main \xEF\xBF\xBD mix";
  InputRecord others = one_stream;
  others.other_count = 2;
  InputRecord long_title = one_stream;
  // The row gives 1000 letters and expects exactly max_text of them, so that limit must stay below
  // 1000 for the row to show a cut.
  long_title.audio[0].title = std::string(InputRecord::max_text, 't');

  const std::vector<Row> rows{
      {"no input described", "Press [q] to stop\n  Stream #0:0: Audio: aac, 48000 Hz, mono\n", {}},
      {"the whole description", head + mapping + "Press [q] to stop, [?] for help\n", one_stream},
      {"no end of line after the mapping", head + mapping.substr(0, mapping.size() - 1),
       one_stream},
      {"a duration not known",
       "Input #0, flac, from 'a.flac':\n  Duration: N/A, bitrate: N/A\n" +
           head.substr(head.find("  Stream")) + mapping,
       no_duration},
      // ffmpeg stops before the mapping when the output cannot be made.
      {"no mapping", head + "Output file #0 does not contain any stream\n", unmapped},
      // The Output section lists the stream again, at 192 kHz: it is not the input's.
      {"stream lines of the output",
       head + mapping +
           "Output #0, null, to 'pipe:':\n  Stream #0:0: Audio: pcm_s16le, 192000 Hz, "
           "mono, s16, 3072 kb/s\n",
       one_stream},
      {"a second input's lines",
       head + "Input #1, wav, from 'b.wav':\n  Stream #1:0: Audio: pcm_s16le, 8000 Hz, mono\n" +
           mapping,
       unmapped},
      {"a title among the stream's metadata, not the file's",
       "Input #0, flac, from 'a.flac':\n  Metadata:\n    title           : The album\n" +
           head.substr(head.find("  Duration")) +
           "    Metadata:\n      TITLE           : not this one\n      title           : Main "
           "\xFF mix\n" +
           mapping,
       titled},
      {"a title longer than is kept",
       head + "    Metadata:\n      title           : " + std::string(1000, 't') + "\n" + mapping,
       long_title},
      // A number field must begin with a digit, the first as much as the others.
      {"a duration that is no time",
       "Input #0, flac, from 'a.flac':\n  Duration: x0:02:00.50, bitrate: 900 kb/s\n" +
           head.substr(head.find("  Stream")) + mapping,
       no_duration_with_rate},
      // A mapping of another input's stream measures none of input 0's, and the Output
      // section's streams do not stand in for it.
      {"a mapping of input 1 only",
       head +
           "Stream mapping:\n  Stream #1:0 -> #0:0 (pcm_s16le (native) -> pcm_s16le (native))\n" +
           "Output #0, null, to 'pipe:':\n  Stream #0:0: Audio: pcm_s16le, 192000 Hz, mono\n",
       unmapped},
      {"subtitles and data",
       head + "  Stream #0:1(eng): Subtitle: subrip\n  Stream #0:2: Data: bin_data\n" + mapping,
       others},
  };
  for (const Row& row : rows) {
    // A failed row does not stop the loop, so one run reports all the rows that differ, each by
    // its name.
    EXPECT_EQ(record_of(row.text), row.expected) << row.what;
  }
}

// What the folder program keeps of a file's quality, from the fields after the rate.
TEST(InputRecord, ReadsTheSampleFormatBitsAndBitRateOfAStream) {
  struct Row {
    const char* line;
    InputStream expected;
  };
  const std::vector<Row> rows{
      {"Audio: mp3, 44100 Hz, stereo, fltp, 96 kb/s",
       stream("0:0", "", "", "mp3", 44100, "stereo", "fltp", 0, 96)},
      {"Audio: flac, 96000 Hz, stereo, s32 (24 bit)",
       stream("0:0", "", "", "flac", 96000, "stereo", "s32", 24)},
      {"Audio: alac (alac / 0x63616C61), 44100 Hz, stereo, s16p, 880 kb/s (default)",
       stream("0:0", "", "", "alac (alac / 0x63616C61)", 44100, "stereo", "s16p", 0, 880,
              "default")},
      {"Audio: opus, 48000 Hz, stereo, fltp (default)",
       stream("0:0", "", "", "opus", 48000, "stereo", "fltp", 0, 0, "default")},
      // Every disposition at the end, in the names that -disposition takes; "(LC)" is none.
      {"Audio: aac (LC), 48000 Hz, stereo, fltp, 96 kb/s (default) (visual impaired) (comment)",
       stream("0:0", "", "", "aac (LC)", 48000, "stereo", "fltp", 0, 96,
              "default+visual_impaired+comment")},
      {"Audio: aac (LC)", stream("0:0", "", "", "aac (LC)", 0, "")},
      // No rate: nothing after the codec is read as the fields after it.
      {"Audio: opus, stereo, fltp", stream("0:0", "", "", "opus", 0, "")},
      {"Audio: aac (LC), 48000 Hz, 5.1, fltp, N/A kb/s",
       stream("0:0", "", "", "aac (LC)", 48000, "5.1", "fltp")},
  };
  for (const Row& row : rows) {
    const InputRecord record =
        record_of(std::string("Input #0, x, from 'a':\n  Stream #0:0: ") + row.line + "\n");
    ASSERT_EQ(record.audio.size(), 1u) << row.line;
    EXPECT_EQ(record.audio[0], row.expected) << row.line;
  }
  EXPECT_EQ(stream("0:0", "", "", "aac (LC)", 0, "").codec_name(), "aac");
  EXPECT_EQ(stream("0:0", "", "", "pcm_s24le", 0, "").codec_name(), "pcm_s24le");
}

// The lines arrive in pieces of any size, a line split anywhere between two of them.
TEST(InputRecord, IsTheSameWhateverThePieces) {
  const std::string text = read_capture("two-audio-tracks-5.1-linux.stderr");
  const InputRecord whole = record_of(text);
  // Pieces of one byte split the text at every position, inside line ends too, while larger ones
  // also bring several lines in a single feed. The last piece may be shorter, since substr() stops
  // at the end of the text.
  for (std::size_t size : {1u, 2u, 7u, 64u, 4096u}) {
    LineTail tail;
    for (std::size_t at = 0; at < text.size(); at += size) tail.feed(text.substr(at, size));
    EXPECT_EQ(tail.finish().input, whole) << "pieces of " << size;
  }
}

TEST(InputRecord, KeepsAtMostMaxStreamsButCountsThemAll) {
  std::string text = "Input #0, matroska, from 'many.mkv':\n";
  // One hundred streams must exceed max_streams, or nothing would be dropped and the size check
  // below would fail. The loop variable hides the helper stream() inside this loop.
  for (int stream = 0; stream < 100; ++stream) {
    text += "  Stream #0:" + std::to_string(stream) + ": Audio: opus, 48000 Hz, stereo\n";
  }
  const InputRecord record = record_of(text);
  EXPECT_EQ(record.audio.size(), InputRecord::max_streams);
  EXPECT_EQ(record.audio_count, 100u);
}

// Cover art: a picture stream's codec, size, and the type and description of its Metadata lines;
// a video that is no cover is none.
TEST(InputRecord, ReadsTheCoverArt) {
  const InputRecord record = record_of(
      "Input #0, ogg, from 'a.opus':\n"
      "  Stream #0:0: Audio: opus, 48000 Hz, mono, fltp\n"
      "    Metadata:\n"
      "      title           : Song\n"
      "  Stream #0:1: Video: mjpeg (Baseline), yuvj420p(pc, bt470bg/unknown/unknown), 600x400 "
      "[SAR 1:1 DAR 3:2], 90k tbr, 90k tbn (attached pic)\n"
      "    Metadata:\n"
      "      comment         : Cover (front)\n"
      "      title           : Front: the sleeve\n"
      "  Stream #0:2: Video: h264, yuv420p, 320x240, 25 fps (default)\n");
  ASSERT_EQ(record.audio.size(), 1u);
  EXPECT_EQ(record.audio[0].title, "Song");
  EXPECT_EQ(record.video_count, 2u);
  EXPECT_EQ(record.pictures,
            (std::vector<AttachedPicture>{
                {"0:1", "mjpeg", 600, 400, "Front: the sleeve", "Cover (front)"}}));
}

}  // namespace
}  // namespace gainscout
