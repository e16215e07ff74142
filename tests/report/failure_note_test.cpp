/*
 * Checks, word for word, the texts that tell a user why ffmpeg gave no loudness report, why a
 * target was refused and what an exit status means. The first test runs each table row's ffmpeg
 * output through the text tail, hands that tail with the input name and the targets to
 * no_report_note, and compares the whole note. The other two tests call target_note and
 * ffmpeg_status directly. ffmpeg itself is not run and the rows share no state, so their order is
 * free. A message reworded in the program has to be reworded here too.
 */
#include "report/failure_note.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "support/text_tail.hpp"

namespace gainscout {
namespace {

// The order is I, LRA, TP. The rows below that give {10, 6, -1}, {-16, 30, -1} and {-16, 6, 0.5f}
// each put one of the three outside the range loudnorm takes.
const Targets defaults{-16, 6, -1};

// ffmpeg's description of a video without audio, as 5.1 writes it before it gives up.
const std::string video_only =
    "Input #0, matroska,webm, from 'video.mkv':\n"
    "  Duration: 00:00:03.00, start: 0.000000, bitrate: 62 kb/s\n"
    "  Stream #0:0: Video: mpeg4 (Simple Profile), yuv420p, 64x48, 25 fps\n"
    "Output #0, null, to 'pipe:':\n";

// One failed run and the note expected from it. The rows fill the members by position, so a new
// member belongs at the end or in each row as well.
struct Row {
  const char* what;
  // The name decides which lines count as being about the input: for in.wav, the line "other.wav:
  // No such file or directory" gives no note at all.
  std::string input;
  Targets targets;
  std::string output;  // ffmpeg's standard error
  // True when the line printed before the note already quotes ffmpeg's last line, so the note
  // leaves that line out. With three lines of output the first two are quoted; with a single line
  // nothing is left to quote, and the "printed no loudness report" part goes too. When false, the
  // last line is quoted with the rest.
  bool first_line_quotes_last;
  // The complete text, with the newline after its last line; empty when there is nothing to say.
  std::string note;
};

// The notes of the failures users cause, from ffmpeg 4.1 to 7.1, and how ffmpeg's lines follow.
TEST(NoReportNote, SaysWhatHappenedInTheUsersWords) {
  // The line with the reason comes first and the output goes on after it. The expected note has
  // neither the "Last message repeated" line nor the carriage returns, so both must be dropped on
  // the way.
  std::string rejected_early =
      "[loudnorm @ 0x1] Value 10.000000 for parameter 'I' out of range "
      "[-70 - -5]\r\n"
      "    Last message repeated 1 times\r\n";
  // The numbers make a lost or misplaced line show. The row expects all eight after the reason,
  // "later 8" included because its flag is false.
  for (int line = 1; line <= 8; ++line) rejected_early += "later " + std::to_string(line) + "\r\n";
  // The reason is quoted first even where ffmpeg printed it later: in the 7.1 row without audio,
  // the "[out#0/null" line moves ahead of the "Input #0" line and is not repeated in its old
  // place. Quoted lines are escaped, so a single quote gets a backslash. A rejected target is
  // shown in its short form, 10 and not ffmpeg's 10.000000.
  const std::vector<Row> rows{
      {"no such file, 5.1", "missing.wav", defaults, "missing.wav: No such file or directory\n",
       true,
       "note: the input missing.wav does not exist: check its name and the folder it is in "
       "(ffmpeg: No such file or directory)\n"},
      {"no such file, 7.1", "my file.wav", defaults,
       "[in#0 @ 0x5] Error opening input: No such file or directory\n"
       "Error opening input file my file.wav.\n"
       "Error opening input files: No such file or directory\n",
       true,
       "note: the input my file.wav does not exist: check its name and the folder it is in "
       "(ffmpeg: No such file or directory)\n"
       "note: ffmpeg printed no loudness report; the line that says why, then how its output "
       "ended:\n"
       "    \"[in#0 @ 0x5] Error opening input: No such file or directory\"\n"
       "    \"Error opening input file my file.wav.\"\n"},
      // 5.1 says why in a line that begins "Error ", and goes on: the line is the note's.
      {"a decoder that cannot open, 5.1", "in.wav", defaults,
       "Error while opening decoder for input stream #0:0 : Invalid data found when processing "
       "input\nlater 1\nlater 2\n",
       true,
       "note: ffmpeg printed no loudness report; the line that says why, then how its output "
       "ended:\n"
       "    \"Error while opening decoder for input stream #0:0 : Invalid data found when "
       "processing input\"\n"
       "    \"later 1\"\n"},
      {"a folder", "Music", defaults, "Music: Is a directory\r\n", true,
       "note: the input Music is a folder: gainscout measures one file at a time (ffmpeg: Is a "
       "directory)\n"},
      {"no right to read", "in.wav", defaults, "in.wav: Permission denied\n", true,
       "note: the input in.wav cannot be read: check that it is a file, not a folder (Windows "
       "reports a folder so), and that you may read it (ffmpeg: Permission denied)\n"},
      {"not media, 7.1", "notes.txt", defaults,
       "[in#0 @ 0x5] Error opening input: Invalid data found when processing input\n"
       "Error opening input file notes.txt.\n"
       "Error opening input files: Invalid data found when processing input\n",
       true,
       "note: the input notes.txt is not media that ffmpeg can read: check that it is an audio or "
       "video file, and whole (ffmpeg: Invalid data found when processing input)\n"
       "note: ffmpeg printed no loudness report; the line that says why, then how its output "
       "ended:\n"
       "    \"[in#0 @ 0x5] Error opening input: Invalid data found when processing input\"\n"
       "    \"Error opening input file notes.txt.\"\n"},
      {"a name with a control character is quoted", "bad\x1B.wav", defaults,
       "bad\x1B.wav: No such file or directory\n", true,
       "note: the input \"bad\\u{1b}.wav\" does not exist: check its name and the folder it is "
       "in (ffmpeg: No such file or directory)\n"},
      {"no audio, 5.1", "video.mkv", defaults,
       video_only + "Output file #0 does not contain any stream\n", true,
       "note: the input video.mkv has no audio stream to measure (it has 1 video stream)\n"
       "note: ffmpeg printed no loudness report; its output ended with:\n"
       "    \"Input #0, matroska,webm, from \\'video.mkv\\':\"\n"
       "    \"  Duration: 00:00:03.00, start: 0.000000, bitrate: 62 kb/s\"\n"
       "    \"  Stream #0:0: Video: mpeg4 (Simple Profile), yuv420p, 64x48, 25 fps\"\n"
       "    \"Output #0, null, to \\'pipe:\\':\"\n"},
      {"no audio, 7.1, a subtitle too", "video.mkv", defaults,
       video_only.substr(0, video_only.find("Output")) + "  Stream #0:1: Subtitle: ass\n" +
           "[out#0/null @ 0x9] Output file does not contain any stream\n"
           "Error opening output file -.\n"
           "Error opening output files: Invalid argument\n",
       false,
       "note: the input video.mkv has no audio stream to measure (it has 1 video stream and 1 "
       "other stream)\n"
       "note: ffmpeg printed no loudness report; the line that says why, then how its output "
       "ended:\n"
       "    \"[out#0/null @ 0x9] Output file does not contain any stream\"\n"
       "    \"Input #0, matroska,webm, from \\'video.mkv\\':\"\n"
       "    \"  Duration: 00:00:03.00, start: 0.000000, bitrate: 62 kb/s\"\n"
       "    \"  Stream #0:0: Video: mpeg4 (Simple Profile), yuv420p, 64x48, 25 fps\"\n"
       "    \"  Stream #0:1: Subtitle: ass\"\n"
       "    \"Error opening output file -.\"\n"
       "    \"Error opening output files: Invalid argument\"\n"},
      // 4.1 writes eight lines after its rejection: the line is kept for the note all the same.
      {"a target loudnorm rejects, 4.1",
       "in.wav",
       {10, 6, -1},
       rejected_early,
       false,
       "note: loudnorm takes I from -70 to -5, not 10: give -i (--i) a value in that range\n"
       "note: ffmpeg printed no loudness report; the line that says why, then how its output "
       "ended:\n"
       "    \"[loudnorm @ 0x1] Value 10.000000 for parameter \\'I\\' out of range [-70 - -5]\"\n"
       "    \"later 1\"\n    \"later 2\"\n    \"later 3\"\n    \"later 4\"\n"
       "    \"later 5\"\n    \"later 6\"\n    \"later 7\"\n    \"later 8\"\n"},
      {"LRA, 7.1",
       "in.wav",
       {-16, 30, -1},
       "[Parsed_loudnorm_0 @ 0x2] Value 30.000000 for parameter 'LRA' out of range [1 - 20]\n"
       "Error applying option 'LRA' to filter 'loudnorm': Numerical result out of range\n",
       false,
       "note: loudnorm takes LRA from 1 to 20, not 30: give -l (--lra) a value in that range\n"
       "note: ffmpeg printed no loudness report; the line that says why, then how its output "
       "ended:\n"
       "    \"[Parsed_loudnorm_0 @ 0x2] Value 30.000000 for parameter \\'LRA\\' out of range [1 - "
       "20]\"\n"
       "    \"Error applying option \\'LRA\\' to filter \\'loudnorm\\': Numerical result out of "
       "range\"\n"},
      {"TP",
       "in.wav",
       {-16, 6, 0.5f},
       "[loudnorm @ 0x3] Value 0.500000 for parameter 'tp' out of range [-9 - 0]\n",
       true,
       "note: loudnorm takes TP from -9 to 0, not 0.5: give -t (--tp) a value in that range\n"},
      // A failure late in a long file: of the progress line only what was on the screen, and
      // each line once.
      {"progress and repeats", "in.wav", defaults,
       "size=N/A time=00:00:01.00 bitrate=N/A speed=50x    \r"
       "size=N/A time=01:59:58.00 bitrate=N/A speed=51x    \r\n"
       "[aac @ 0x4] decode_band_types: Input buffer exhausted\n"
       "[aac @ 0x4] decode_band_types: Input buffer exhausted\n"
       "Conversion failed!\n",
       true,
       "note: ffmpeg printed no loudness report; its output ended with:\n"
       "    \"size=N/A time=01:59:58.00 bitrate=N/A speed=51x    \"\n"
       "    \"[aac @ 0x4] decode_band_types: Input buffer exhausted\"\n"},
      // A line of the same shape about another file is not about the input.
      {"another file", "in.wav", defaults, "other.wav: No such file or directory\n", true, ""},
  };
  for (const Row& row : rows) {
    // The tail and the note must get the same input name, since both take it. EXPECT lets the loop
    // go on after a mismatch, and the row's label tells which one failed.
    EXPECT_EQ(no_report_note(row.input, row.targets, testing::tail_of_text(row.output, row.input),
                             row.first_line_quotes_last),
              row.note)
        << row.what;
  }
}

// Covers a word that is no number, an empty one, one with a control character, and special words
// in the wrong case.
TEST(TargetNote, NamesTheOptionTheWordAndWhatItTakes) {
  // The table of names is indexed in the order of Targets: I, then LRA, then TP. Another order
  // there would pair these words with the wrong option letters and examples.
  const TargetName& i = target_names[0];
  const TargetName& lra = target_names[1];
  const TargetName& tp = target_names[2];
  // The hint about spelling needs the whole word to match apart from case: "Inf" gets it, while
  // "nan5" only starts like a special word and gets the plain note.
  const std::vector<std::tuple<const TargetName*, std::string, std::string>> rows{
      {&i, "abc", "note: -i (--i) takes a number such as -16 or -23.5, not \"abc\"\n"},
      {&tp, "", "note: -t (--tp) takes a number such as -1 or -2.5, not \"\"\n"},
      {&lra, "6\x1B", "note: -l (--lra) takes a number such as 7 or 11, not \"6\\u{1b}\"\n"},
      // The special words in another case: the spelling that is taken.
      {&i, "Inf",
       "note: -i (--i) takes a number such as -16 or -23.5, not \"Inf\" (infinity is written "
       "inf)\n"},
      {&tp, "-INFINITY",
       "note: -t (--tp) takes a number such as -1 or -2.5, not \"-INFINITY\" (infinity is "
       "written inf)\n"},
      {&lra, "nan",
       "note: -l (--lra) takes a number such as 7 or 11, not \"nan\" (not a number is written "
       "NaN)\n"},
      {&lra, "nan5", "note: -l (--lra) takes a number such as 7 or 11, not \"nan5\"\n"},
  };
  // The word is quoted even when empty, so that the user sees "" and not a gap at the end of the
  // line.
  for (const auto& [target, word, note] : rows) EXPECT_EQ(target_note(*target, word), note);
}

// ffmpeg's error codes by what they mean, on Windows (negative) and elsewhere (the low byte).
TEST(FfmpegStatus, SaysWhatAnErrorCodeMeans) {
  // Built from EINVAL and the library's own message, because the wording differs between
  // platforms.
  const std::string invalid = "(ffmpeg's error " + std::to_string(EINVAL) + ": " +
                              std::generic_category().message(EINVAL) + ")";
  // The negative form reaches the caller whole, so the errno value is the status with its sign
  // changed.
  EXPECT_EQ(ffmpeg_status(-EINVAL), std::to_string(-EINVAL) + " " + invalid);
  // Elsewhere an exit status keeps only the low byte: with EINVAL at 22, -22 arrives as 256 - 22 =
  // 234. The number shown to the user stays 234, and only the explanation is worked out from it.
  EXPECT_EQ(ffmpeg_status(256 - EINVAL), std::to_string(256 - EINVAL) + " " + invalid);
  // No error of ffmpeg's own: its plain failure, a signal's 255, a code beyond errno's.
  EXPECT_EQ(ffmpeg_status(1), "1");
  // By the low-byte rule 255 would be 256 - 1, error 1, so this value needs an exception to stay a
  // bare number.
  EXPECT_EQ(ffmpeg_status(255), "255");
  // The same exception on the negative side: -1 must not be explained as error 1.
  EXPECT_EQ(ffmpeg_status(-1), "-1");
  EXPECT_EQ(ffmpeg_status(-1094995529), "-1094995529");
}

}  // namespace
}  // namespace gainscout
