/*
 * Checks, word for word, the ffmpeg command line that second_pass_arguments builds from a
 * SecondPass. Small helpers make a pass with fixed targets, record and paths; a test then changes
 * the fields it is about and compares the words that come out. The first test compares whole
 * command lines, so order counts everywhere. The second looks for a run of neighbouring words in
 * each command line, and ends with a word that must be absent.
 */
#include "folder/second_pass_arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gainscout {
namespace {

using Words = std::vector<std::string>;

PassTrack encoded(double gain, std::string encoder = "flac") {
  PassTrack track;
  track.source.encode = true;
  track.encoding.encoder = std::move(encoder);
  track.decision.gain_db = gain;
  track.sample_rate = 44100;
  return track;
}

// The index counts the command's inputs, with the source as 0: copied(1) at place 0 becomes "-map
// 1:a:0".
PassTrack copied(std::size_t from) {
  PassTrack track;
  track.source.input = from;
  return track;
}

SecondPass pass_of(std::string_view extension, std::vector<PassTrack> tracks) {
  SecondPass pass;
  pass.source = "in/a." + std::string(extension);
  pass.kind = container_kind(extension);
  pass.tracks = std::move(tracks);
  pass.record = "I=-16 LRA=6 TP=-1 linear";
  pass.targets = Targets{-16, 6, -1};
  pass.into = "out/.a.partial." + std::string(extension);
  return pass;
}

// Ends in "-i", so the word that follows it in an expected list must be the source's path.
const Words head{"-nostdin", "-hide_banner", "-loglevel", "error", "-stats", "-y", "-i"};

// ffmpeg deletes a tag that is given with nothing after its "=". Each name yields four words, two
// for the file's tags and two for the audio streams', in the order of gain_tags().
Words gain_tags_emptied() {
  Words words;
  for (std::string_view tag : gain_tags()) {
    words.insert(words.end(),
                 {"-metadata", std::string(tag) + "=", "-metadata:s:a", std::string(tag) + "="});
  }
  return words;
}

Words joined(std::initializer_list<Words> parts) {
  Words words;
  for (const Words& part : parts) words.insert(words.end(), part.begin(), part.end());
  return words;
}

TEST(SecondPassArguments, WritesEachTrackFromWhereItComes) {
  // A first try of a FLAC file: the audio encoded with its gain at the input's rate.
  SecondPass first = pass_of("flac", {encoded(4.256)});
  first.tracks[0].disposition = "default";
  // The gain is cut to hundredths, not rounded to the nearest: 4.256 gives 4.25, where rounding
  // would give 4.26.
  EXPECT_EQ(
      second_pass_arguments(first),
      joined({head,
              {"in/a.flac", "-map", "0:v?", "-map", "0:a:0", "-c", "copy", "-disposition:a:0",
               "default", "-c:a:0", "flac", "-filter:a:0", "volume=4.25dB", "-ar:a:0", "44100"},
              gain_tags_emptied(),
              {"-metadata", "GAINSCOUT_FOLDER=I=-16 LRA=6 TP=-1 linear", "out/.a.partial.flac"}}));

  // A correction of track 1 of a film: track 0 copied from the first try, the only try that
  // is read; the track without dispositions loses the one that ffmpeg would give it. Into
  // Matroska every timestamp stays as the input has it, so that the track copied from the
  // try keeps its place against the video.
  SecondPass correction = pass_of("mkv", {copied(1), encoded(-2, "libopus")});
  // Input 1 is the first of these. No track names input 2, so the second path is absent from the
  // words expected below.
  correction.tries = {"out/.a.partial.mkv", "out/.a.partial-2.mkv"};
  correction.into = "out/.a.partial-3.mkv";
  std::vector<std::string> kept_times = head;
  // Goes in before the closing "-i"; added at the end, it would stand where ffmpeg expects the
  // input's path.
  kept_times.insert(kept_times.end() - 1, "-copyts");
  // The maps count tracks within each input, while "-c:a:1" and "-filter:a:1" count the output's
  // audio tracks. "-c copy" has to come before "-c:a:1", since ffmpeg takes the last option that
  // matches a stream.
  EXPECT_EQ(
      second_pass_arguments(correction),
      joined({kept_times,
              {"in/a.mkv",
               "-i",
               "out/.a.partial.mkv",
               "-map",
               "0:v?",
               "-map",
               "1:a:0",
               "-map",
               "0:a:1",
               "-map",
               "0:s?",
               "-map",
               "0:t?",
               "-c",
               "copy",
               "-avoid_negative_ts",
               "disabled",
               "-disposition:a:0",
               "0",
               "-c:a:1",
               "libopus",
               "-filter:a:1",
               "volume=-2dB",
               "-ar:a:1",
               "44100"},
              gain_tags_emptied(),
              {"-metadata", "GAINSCOUT_FOLDER=I=-16 LRA=6 TP=-1 linear", "out/.a.partial-3.mkv"}}));
}

TEST(SecondPassArguments, KeepsWhatTheContainerHadBesidesTheAudio) {
  struct Case {
    std::string what;
    SecondPass pass;
    Words wanted;  // a run of words that the arguments hold
  };
  SecondPass ogg = pass_of("ogg", {encoded(1, "libvorbis")});
  // The cover's file is read as a second input, hence "-map_metadata 1" after the source's 0. The
  // wanted run also shows that no video is mapped for Ogg.
  ogg.cover = "out/.a.ogg.cover";
  SecondPass mp3 = pass_of("mp3", {encoded(1, "libmp3lame")});
  // Version 2 goes in and 3 is expected, as ffmpeg's MP3 muxer writes only ID3v2.3 or 2.4.
  mp3.mp3 = Mp3Layout{2, true, false, std::nullopt};
  SecondPass aiff = pass_of("aiff", {encoded(1, "pcm_s16be")});
  SecondPass opening = pass_of("mp3", {encoded(1, "libmp3lame")});
  // "-t" must stand after the inputs to limit what is written; before an "-i" it would limit what
  // is read.
  opening.seconds = 10;
  SecondPass dynamic = pass_of("mp3", {encoded(-0.5, "libmp3lame")});
  dynamic.tracks[0].decision.mode = TrackMode::Dynamic;
  dynamic.tracks[0].decision.ceiling_db = -2;
  dynamic.tracks[0].decision.range_lu = 4;
  // The figures are text and reach the filter digit for digit, as measured I, TP, LRA and
  // threshold, then the offset.
  dynamic.tracks[0].loudness = Loudness{"-20.00", "-3.00", "9.00", "-30.00", "0.50"};
  dynamic.dual_mono = true;
  // With ceiling and range left unset, the targets' -1 and 6 are used, and a gain of 0 adds no
  // volume filter.
  SecondPass unlimited = pass_of("mp3", {encoded(0, "libmp3lame")});
  unlimited.tracks[0].decision.mode = TrackMode::Dynamic;
  unlimited.tracks[0].loudness = Loudness{"-20.00", "-3.00", "9.00", "-30.00", "0.50"};
  const std::vector<Case> cases{
      {"an Ogg cover, as tags after the input's",
       ogg,
       {"-f", "ffmetadata", "-i", "out/.a.ogg.cover", "-map", "0:a:0", "-c", "copy",
        "-map_metadata", "0", "-map_metadata", "1"}},
      {"ID3v2.2 written as 2.3, and ID3v1 kept", mp3, {"-id3v2_version", "3", "-write_id3v1", "1"}},
      {"AIFF's tags in an ID3 chunk",
       aiff,
       {"-write_id3v2", "1", "-metadata", "GAINSCOUT_FOLDER=I=-16 LRA=6 TP=-1 linear"}},
      {"an opening alone", opening, {"-t", "10", "out/.a.partial.mp3"}},
      {"loudnorm's limiter and range, then the gain after it",
       dynamic,
       {"-filter:a:0",
        "loudnorm=linear=true:I=-16:LRA=4:TP=-2:measured_I=-20.00:measured_TP=-3.00:measured_"
        "LRA=9.00:measured_thresh=-30.00:offset=0.50:print_format=summary:dual_mono=true,"
        "volume=-0.5dB"}},
      {"loudnorm at the targets' own TP and LRA, and no gain after it",
       unlimited,
       {"-filter:a:0",
        "loudnorm=linear=true:I=-16:LRA=6:TP=-1:measured_I=-20.00:measured_TP=-3.00:measured_"
        "LRA=9.00:measured_thresh=-30.00:offset=0.50:print_format=summary"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Words words = second_pass_arguments(c.pass);
    // Words match only in full, so a filter with anything added to it fails. An empty wanted list
    // would match anywhere, so each case needs at least one word.
    EXPECT_NE(std::search(words.begin(), words.end(), c.wanted.begin(), c.wanted.end()),
              words.end())
        << ::testing::PrintToString(words);
  }
  // WAV takes no tag of any name, so no settings are recorded in it.
  const Words words = second_pass_arguments(pass_of("wav", {encoded(1, "pcm_s16le")}));
  EXPECT_EQ(std::find(words.begin(), words.end(), "GAINSCOUT_FOLDER=I=-16 LRA=6 TP=-1 linear"),
            words.end());
}

}  // namespace
}  // namespace gainscout
