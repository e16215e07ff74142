#include "folder/output_encoding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gainscout {
namespace {

// Rates are in kbit/s, so 96 here becomes "96k" in the arguments. Zero for bits or bit_rate means
// the value is not known.
InputStream stream(std::string codec, std::uint32_t rate, std::string format, std::uint32_t bits,
                   std::uint32_t bit_rate, std::string layout = "stereo") {
  InputStream result;
  result.index = "0:0";
  result.codec = std::move(codec);
  result.sample_rate = rate;
  result.layout = std::move(layout);
  result.sample_format = std::move(format);
  result.bits = bits;
  result.bit_rate = bit_rate;
  return result;
}

// "(no kind)" marks an extension missing from the table, which keeps it apart from the empty
// string of a known container for which no encoding was found. file_rate is the rate of the whole
// file, video included.
std::string arguments_of(std::string_view extension, const InputStream& audio,
                         const std::vector<std::string>& encoders, std::size_t video = 0,
                         std::uint32_t file_rate = 0) {
  InputRecord record;
  record.video_count = video;
  record.bit_rate = file_rate;
  const ContainerKind* kind = container_kind(extension);
  if (kind == nullptr) return "(no kind)";
  std::string text;
  for (const std::string& word : choose_encoding(*kind, audio, record, encoders).arguments()) {
    text += text.empty() ? "" : " ";
    text += word;
  }
  return text;
}

// The two lists differ in the lib encoders. Where both opus and libopus are present the library is
// expected to win, and bare shows what happens without it.
const std::vector<std::string> debian{"aac",    "libmp3lame", "libopus", "opus", "libvorbis",
                                      "vorbis", "flac",       "alac",    "ac3"};
const std::vector<std::string> bare{"aac", "opus", "vorbis", "flac", "alac", "ac3"};

// One row per way of keeping, or of not being able to keep, what a file had.
TEST(OutputEncoding, KeepsTheCodecTheBitRateAndTheDepth) {
  struct Row {
    const char* what;
    std::string extension;
    InputStream audio;
    const std::vector<std::string>* encoders;
    std::size_t video;
    std::uint32_t file_rate;
    std::string expected;
  };
  const std::vector<Row> rows{
      {"MP3 at its rate", "mp3", stream("mp3", 44100, "fltp", 0, 96), &debian, 0, 0,
       "-c:a libmp3lame -b:a 96k"},
      {"MP3 of a varying rate, rounded up", "mp3", stream("mp3", 44100, "fltp", 0, 181), &debian, 0,
       0, "-c:a libmp3lame -b:a 192k"},
      {"MP3 between two of LAME's rates", "mp3", stream("mp3", 44100, "fltp", 0, 200), &debian, 0,
       0, "-c:a libmp3lame -b:a 224k"},
      {"MP3 between the two highest", "mp3", stream("mp3", 44100, "fltp", 0, 230), &debian, 0, 0,
       "-c:a libmp3lame -b:a 256k"},
      {"MP3 at a low sample rate", "mp3", stream("mp3", 22050, "fltp", 0, 20), &debian, 0, 0,
       "-c:a libmp3lame -b:a 24k"},
      {"AAC in an MKV stays AAC", "mkv", stream("aac (LC)", 48000, "fltp", 0, 0), &debian, 1, 3000,
       "-c:a aac -b:a 256k"},
      {"a rate unknown, by channels", "mkv", stream("aac", 48000, "fltp", 0, 0, "5.1(side)"),
       &debian, 1, 0, "-c:a aac -b:a 768k"},
      {"16-bit ALAC stays 16-bit", "m4a", stream("alac (alac / 0x63616C61)", 44100, "s16p", 0, 880),
       &debian, 0, 0, "-c:a alac -sample_fmt:a s16p"},
      {"24-bit ALAC", "m4a", stream("alac", 96000, "s32p", 24, 0), &debian, 0, 0,
       "-c:a alac -sample_fmt:a s32p"},
      {"24-bit FLAC", "flac", stream("flac", 96000, "s32", 24, 0), &debian, 0, 0,
       "-c:a flac -sample_fmt:a s32"},
      {"16-bit FLAC", "flac", stream("flac", 44100, "s16", 0, 0), &debian, 0, 0,
       "-c:a flac -sample_fmt:a s16"},
      {"PCM in its own depth", "wav",
       stream("pcm_s24le ([1][0][0][0] / 0x0001)", 96000, "s32", 24, 4608), &debian, 0, 0,
       "-c:a pcm_s24le"},
      {"Opus, the file's rate when the stream has none", "opus",
       stream("opus", 48000, "fltp", 0, 0), &debian, 0, 64, "-c:a libopus -b:a 64k"},
      {"Opus without libopus", "opus", stream("opus", 48000, "fltp", 0, 0), &bare, 0, 64,
       "-c:a opus -b:a 64k -strict:a experimental"},
      {"AC-3 rounded up", "mka", stream("ac3", 48000, "fltp", 0, 200), &debian, 0, 0,
       "-c:a ac3 -b:a 224k"},
      // The container's usual codec where its own cannot be written.
      {"DTS in an MKV", "mkv", stream("dts (DTS)", 48000, "fltp", 0, 1536, "5.1(side)"), &debian, 1,
       0, "-c:a flac -sample_fmt:a s32"},
      {"MP3 without an MP3 encoder", "mp3", stream("mp3", 44100, "fltp", 0, 128), &bare, 0, 0, ""},
      {"FLAC in an MP4", "mp4", stream("flac", 44100, "s16", 0, 900), &debian, 1, 0,
       "-c:a aac -b:a 900k"},
      {"Vorbis into Ogg", "ogg", stream("vorbis", 44100, "fltp", 0, 112), &debian, 0, 0,
       "-c:a libvorbis -b:a 112k"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(arguments_of(row.extension, row.audio, *row.encoders, row.video, row.file_rate),
              row.expected)
        << row.what;
  }
}

// Opus takes 48 kHz and four lower rates: a track at another is resampled to 48 kHz, one at
// such a rate keeps it, and the other encoders keep every rate.
TEST(OutputEncoding, ResamplesWhereTheEncoderTakesNotTheRate) {
  struct Row {
    std::string extension;
    InputStream audio;
    std::uint32_t sample_rate;
  };
  const std::vector<Row> rows{
      {"opus", stream("flac", 44100, "s16", 16, 0), 48000},
      {"webm", stream("flac", 96000, "s32", 24, 0), 48000},
      {"opus", stream("flac", 24000, "s16", 16, 0), 0},
      {"opus", stream("opus", 48000, "fltp", 0, 96), 0},
      {"ogg", stream("flac", 44100, "s16", 16, 0), 0},
      {"m4a", stream("flac", 44100, "s16", 16, 0), 0},
  };
  InputRecord record;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extension + " from " + row.audio.codec);
    const AudioEncoding encoding =
        choose_encoding(*container_kind(row.extension), row.audio, record, debian);
    EXPECT_EQ(encoding.sample_rate, row.sample_rate);
  }
  // A lossless input's rate is far above the most that Opus takes, 256 kb/s a channel.
  const InputStream mono = stream("flac", 96000, "s32", 24, 633, "mono");
  EXPECT_EQ(choose_encoding(*container_kind("opus"), mono, record, debian).bit_rate, 256u);
  const InputStream stereo = stream("flac", 44100, "s16", 16, 900);
  EXPECT_EQ(choose_encoding(*container_kind("opus"), stereo, record, debian).bit_rate, 512u);
}

TEST(OutputEncoding, KnowsTheMediaExtensionsInAnyCase) {
  EXPECT_NE(container_kind("WAV"), nullptr);
  EXPECT_NE(container_kind("M2ts"), nullptr);
  // Unknown and empty extensions give null, so the dereferences below are valid only for
  // extensions in the table.
  EXPECT_EQ(container_kind("txt"), nullptr);
  EXPECT_EQ(container_kind(""), nullptr);
  EXPECT_FALSE(container_kind("opus")->takes_video);
  EXPECT_TRUE(container_kind("flac")->takes_video);  // cover art
  EXPECT_TRUE(needs_encoder_list(*container_kind("ogg"), stream("flac", 44100, "s16", 0, 0)));
  EXPECT_FALSE(needs_encoder_list(*container_kind("m4a"), stream("aac", 44100, "fltp", 0, 0)));
}

TEST(OutputEncoding, ReadsTheEncoderListing) {
  // The legend lines above the dashes have the same shape as entries and would yield "=" as a
  // name, so reading must start after the dashes. Video encoders are kept too, and neither the
  // carriage return nor the blank last line adds anything.
  const std::string listing =
      "Encoders:\n"
      " V..... = Video\n"
      " A..... = Audio\n"
      " ------\n"
      " V....D a64multi             Multicolor charset for Commodore 64 (codec a64_multi)\r\n"
      " A....D aac                  AAC (Advanced Audio Coding)\n"
      " A....D libmp3lame           libmp3lame MP3 (MPEG audio layer 3) (codec mp3)\n"
      "\n";
  EXPECT_EQ(read_encoder_names(listing),
            (std::vector<std::string>{"a64multi", "aac", "libmp3lame"}));
  // Without the dashes no entry counts, even a well-formed one.
  EXPECT_TRUE(read_encoder_names("no dashes\n A....D aac  AAC\n").empty());
}

// "ffmpeg -hide_banner -filters" of 5.1 (three flags) and of older releases (two), with the key
// above the list, which names no filter.
TEST(OutputEncoding, ReadsTheFiltersOfThisFfmpeg) {
  const std::string listing =
      "Filters:\n  T.. = Timeline support\n  .S. = Slice threading\n  ..C = Command support\n"
      "  A = Audio input/output\n  | = Source or sink filter\n"
      " T.. ametadata         A->A       Manipulate audio frame metadata.\n"
      " ... ebur128           A->N       EBU R128 scanner.\r\n"
      " T.C volume            A->A       Change input volume.\n"
      " T. loudnorm           A->A       EBU R128 loudness normalization\n"
      " ... abuffer           |->A       Buffer audio frames.\n";
  EXPECT_EQ(read_filter_names(listing),
            (std::vector<std::string>{"ametadata", "ebur128", "volume", "loudnorm", "abuffer"}));
  EXPECT_TRUE(read_filter_names("ffmpeg: unrecognized option '-filters'\n").empty());
}

// ffmpeg's closing lines in verbose mode, as 4.1 to 7.1 and 9.0 (with the input's name before
// them) write them: each audio stream's bytes, with its name.
TEST(OutputEncoding, ReadsTheBytesOfEachInputStream) {
  const std::string listing =
      "  Input stream #0:0 (video): 1 packets read (5423 bytes); \n"
      "  Input stream #0:1 (audio): 217 packets read (81414 bytes); \n"
      "  Total: 218 packets (86837 bytes) demuxed\n"
      "  Output stream #0:0 (audio): 217 packets muxed (81414 bytes); \n"
      "[in#0/matroska,webm @ 0x5632f15d7840]   Input stream #0:2 (audio): 9 packets read "
      "(1200 bytes); \r\n"
      "  Input stream #0:3 (audio): 9 packets read (many bytes); \n";
  EXPECT_EQ(read_audio_bytes(listing),
            (std::vector<std::pair<std::string, std::uint64_t>>{{"0:1", 81414}, {"0:2", 1200}}));
}

// The muxers of "ffmpeg -muxers": the names after the flags that hold an E, a list split at its
// commas; the key above the dashes is none.
TEST(OutputEncoding, ReadsTheMuxersOfThisFfmpeg) {
  const std::string listing =
      "File formats:\n"
      " D. = Demuxing supported\n"
      " .E = Muxing supported\n"
      " --\n"
      "  E ac3             raw AC-3\n"
      "  E matroska        Matroska\n"
      " DE mov,mp4,m4a     QuickTime / MOV\r\n"
      " D  aa              Audible AA\n";
  EXPECT_EQ(read_muxer_names(listing),
            (std::vector<std::string>{"ac3", "matroska", "mov", "mp4", "m4a"}));
  // ffmpeg 7 and later: a third flag for a device, which may demux as well.
  const std::string with_devices =
      "Formats:\n"
      " D.. = Demuxing supported\n"
      " .E. = Muxing supported\n"
      " ..d = Is a device\n"
      " ---\n"
      "  E  adts             ADTS AAC (Advanced Audio Coding)\n"
      "  Ed alsa             ALSA audio output\n"
      " DEd pulse            Pulse audio output\n"
      " D d oss              OSS (Open Sound System) capture\n"
      " DEdE odd             more flags than ffmpeg prints\n";
  EXPECT_EQ(read_muxer_names(with_devices), (std::vector<std::string>{"adts", "alsa", "pulse"}));
}

// Which containers carry a film's other streams: its subtitles and attachments are copied into
// each that takes them, and left out of those that take audio alone.
TEST(OutputEncoding, KnowsWhichContainersTakeSubtitles) {
  for (std::string_view extension : {"mkv", "mka", "mp4", "m4v", "mov", "webm"}) {
    EXPECT_TRUE(container_kind(extension)->takes_other) << extension;
  }
  for (std::string_view extension : {"mp3", "m4a", "flac", "wav", "ogg", "opus", "ac3", "aac"}) {
    EXPECT_FALSE(container_kind(extension)->takes_other) << extension;
  }
  // Every row alike, by the muxer that writes it: the film containers carry them, and an audio
  // file's muxer fails the pass on one (AIFF's takes an audio stream and a picture alone).
  const std::vector<std::string_view> film_muxers{"matroska", "webm", "mp4", "mov", "mpegts"};
  for (const ContainerKind& kind : container_kinds()) {
    EXPECT_EQ(kind.takes_other,
              std::find(film_muxers.begin(), film_muxers.end(), kind.muxer) != film_muxers.end())
        << kind.extension;
  }
  // A video stream (a film's, or cover art) goes only where the container takes one.
  for (std::string_view extension : {"mkv", "mp4", "m2ts", "mp3", "flac", "m4a"}) {
    EXPECT_TRUE(container_kind(extension)->takes_video) << extension;
  }
  for (std::string_view extension : {"wav", "w64", "opus", "aac", "ac3", "mp2"}) {
    EXPECT_FALSE(container_kind(extension)->takes_video) << extension;
  }
  // Every row alike, by its muxer: the film containers, and the audio files that hold cover art
  // as a picture stream (an Ogg file holds it as a tag).
  const std::vector<std::string_view> video_muxers{
      "matroska", "webm", "mp4", "mov", "mpegts", "avi", "mpeg", "asf", "flac", "mp3", "ipod"};
  for (const ContainerKind& kind : container_kinds()) {
    EXPECT_EQ(kind.takes_video,
              std::find(video_muxers.begin(), video_muxers.end(), kind.muxer) != video_muxers.end())
        << kind.extension;
  }
}

// Which outputs can record the settings that made them in a tag of ours: those that ffmpeg
// gives tags of any name. MP4's tags and a raw stream's have fixed names, and WAV's a few.
TEST(OutputEncoding, KnowsWhichContainersTakeATagOfAnyName) {
  for (std::string_view extension :
       {"flac", "mp3", "ogg", "oga", "opus", "aiff", "wv", "mka", "mkv", "webm", "wma"}) {
    EXPECT_TRUE(container_kind(extension)->takes_any_tag) << extension;
  }
  for (std::string_view extension : {"wav", "m4a", "mp4", "mov", "aac", "ac3", "au", "ts"}) {
    EXPECT_FALSE(container_kind(extension)->takes_any_tag) << extension;
  }
}

}  // namespace
}  // namespace gainscout
