#include "folder/folder_command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/file_access.hpp"

namespace gainscout {
namespace {

// The rows hold only what a user types, since the name at index 0 is added here. A word that is
// not Unicode cannot be passed this way.
FolderCommandLine read(std::vector<std::string> words) {
  std::vector<ArgumentWord> argument_words{std::string("gainscout-folder")};
  for (std::string& word : words) argument_words.emplace_back(std::move(word));
  return read_folder_command_line(argument_words);
}

// An accepted line gives "(no error)", so a row that should have failed shows up as a mismatch and
// not as a null dereference.
std::string error_of(std::vector<std::string> words) {
  const FolderCommandLine line = read(std::move(words));
  const auto* error = std::get_if<FolderCommandLineError>(&line);
  return error != nullptr ? error->message : "(no error)";
}

// The spellings of an option's value, the targets by preset and option, and the defaults.
TEST(FolderCommandLine, ReadsTheTargetsAsGainscoutDoes) {
  struct Row {
    std::vector<std::string> words;
    float i, lra, tp;
    std::size_t jobs;
  };
  const std::vector<Row> rows{
      {{"in", "out"}, -16, 6, -1, 0},
      {{"-i", "-23", "in", "out"}, -23, 6, -1, 0},
      {{"-i-23", "--lra=11", "--tp", "-2.5", "in", "out"}, -23, 11, -2.5f, 0},
      {{"-i=-23", "-l", "7", "-t=-2", "in", "out", "-j3"}, -23, 7, -2, 3},
      {{"--preset", "ebu-r128", "in", "out"}, -23, 6, -1, 0},
      {{"-p", "atsc-a85", "in", "out"}, -24, 6, -2, 0},
      {{"--preset=podcast", "in", "out"}, -16, 6, -1, 0},
      {{"-pstreaming", "in", "out"}, -14, 6, -1, 0},
      // An option beside a preset wins, before or after it.
      {{"-i", "-20", "-p", "ebu-r128", "in", "out"}, -20, 6, -1, 0},
      {{"-p", "atsc-a85", "--tp=-1", "in", "out"}, -24, 6, -1, 0},
      {{"--jobs", "12", "--", "-in", "-out"}, -16, 6, -1, 12},
  };
  for (const Row& row : rows) {
    const FolderCommandLine line = read(row.words);
    const auto* request = std::get_if<FolderRequest>(&line);
    ASSERT_NE(request, nullptr) << row.words[0];
    EXPECT_EQ(request->targets.i, row.i) << row.words[0];
    EXPECT_EQ(request->targets.lra, row.lra) << row.words[0];
    EXPECT_EQ(request->targets.tp, row.tp) << row.words[0];
    EXPECT_EQ(request->jobs, row.jobs) << row.words[0];
  }
  const FolderCommandLine line = read({"--", "-in", "-out"});
  EXPECT_EQ(std::get<FolderRequest>(line).input, "-in");
  EXPECT_EQ(std::get<FolderRequest>(line).output, "-out");
  EXPECT_FALSE(std::get<FolderRequest>(line).dynamic);
  EXPECT_TRUE(std::get<FolderRequest>(line).check);
  // loudnorm's bounds themselves are taken.
  const FolderCommandLine bounds =
      read({"--dynamic", "--no-check", "-i", "-5", "-l", "50", "-t", "-9", "in", "out"});
  EXPECT_TRUE(std::get<FolderRequest>(bounds).dynamic);
  EXPECT_FALSE(std::get<FolderRequest>(bounds).check);
  EXPECT_EQ(std::get<FolderRequest>(bounds).targets.tp, -9);
}

TEST(FolderCommandLine, RejectsWhatCannotRun) {
  struct Row {
    std::vector<std::string> words;
    std::string message;
  };
  const std::vector<Row> rows{
      {{}, "give an input and an output (got 0 names)"},
      {{"in", "out", "more"}, "give an input and an output (got 3 names)"},
      {{"--i", "-20", "in"}, "give an input and an output (got 1 name)"},
      {{"--job", "2", "in", "out"}, "unknown option --job"},
      {{"--jobs-x=2", "in", "out"}, "unknown option --jobs-x"},
      {{"-x", "in", "out"}, "unknown option -x"},
      {{"--=3", "in", "out"}, "unknown option --"},
      // A language tag has at most eight letters.
      {{"-a", "abcdefghij", "in", "out"},
       "-a (--audio) takes track numbers or languages such as 0,2 or eng, not \"abcdefghij\""},
      {{"in", "out", "-j"}, "-j takes a number of files"},
      {{"in", "out", "-p"}, "-p takes a preset's name"},
      {{"-j", "0", "in", "out"}, "-j takes a number of files from 1 to 9999, not 0"},
      {{"-j", "+4", "in", "out"}, "-j takes a number of files from 1 to 9999, not +4"},
      {{"-j", "4x", "in", "out"}, "-j takes a number of files from 1 to 9999, not 4x"},
      {{"-j10000", "in", "out"}, "-j takes a number of files from 1 to 9999, not 10000"},
      {{"-i", "loud", "in", "out"}, "-i (--i) takes a number, not \"loud\""},
      {{"-i", "nan", "in", "out"}, "-i (--i) takes a number, not \"nan\""},
      {{"-l", "", "in", "out"}, "-l (--lra) takes a number, not \"\""},
      // I is converted first, as gainscout does: only the first bad target is named.
      {{"-t", "x", "-i", "y", "in", "out"}, "-i (--i) takes a number, not \"y\""},
      {{"-p", "radio", "in", "out"},
       "-p (--preset) takes ebu-r128, ebu-r128-s1, atsc-a85, podcast or streaming, not \"radio\""},
      {{"-i", "-20", "--i=-18", "in", "out"}, "-i (--i) is given more than once"},
      // What loudnorm would refuse stops the run before anything is measured.
      {{"-t", "3", "in", "out"},
       "loudnorm takes TP from -9 to 0, not 3: give -t (--tp) a value in that range"},
      {{"-i", "10", "in", "out"},
       "loudnorm takes I from -70 to -5, not 10: give -i (--i) a value in that range"},
      {{"-i", "-80", "in", "out"},
       "loudnorm takes I from -70 to -5, not -80: give -i (--i) a value in that range"},
      {{"-p", "podcast", "-l", "60", "in", "out"},
       "loudnorm takes LRA from 1 to 50, not 60: give -l (--lra) a value in that range"},
      {{"-t", "-9.01", "in", "out"},
       "loudnorm takes TP from -9 to 0, not -9.01: give -t (--tp) a value in that range"},
      // The words of earlier releases, whose meanings are now the default and --dynamic.
      {{"--keep-linear", "in", "out"},
       "--keep-linear is gone: every track is linear unless --dynamic is given"},
      {{"in", "out", "--linear-only"},
       "--linear-only is gone: every track is linear unless --dynamic is given"},
      // A check takes the input alone and writes nothing.
      {{"--check-only", "in", "out"}, "--check-only takes an input alone (got 2 names)"},
      {{"--check-only", "-n", "in"},
       "--check-only writes nothing, so -n (--dry-run) does not go with it"},
      {{"--check-only", "--skip-within", "1", "in"},
       "--check-only writes nothing, so --skip-within does not go with it"},
      {{"--album", "--dynamic", "in", "out"},
       "--album gives every track of an album one gain, so --dynamic does not go with it"},
      {{"--album-by", "tags", "--dynamic", "in", "out"},
       "--album gives every track of an album one gain, so --dynamic does not go with it"},
      {{"--album-by", "artist", "in", "out"}, "--album-by takes folder or tags, not \"artist\""},
      {{"--skip-within", "-1", "in", "out"},
       "--skip-within takes a number of LU from 0 to 10, not \"-1\""},
      {{"--skip-within=x", "in", "out"},
       "--skip-within takes a number of LU from 0 to 10, not \"x\""},
      {{"in", "out", "--skip-within"}, "--skip-within takes a number"},
      {{"in", "out", "--report"}, "--report takes a file's name"},
  };
  for (const Row& row : rows) EXPECT_EQ(error_of(row.words), row.message);

  const FolderCommandLine line = read({"--tp", "-1dB", "in", "out"});
  EXPECT_EQ(std::get<FolderCommandLineError>(line).notes,
            "note: -t (--tp) takes a number such as -1 or -2.5, not \"-1dB\"\n");
  std::vector<ArgumentWord> words{std::string("gainscout-folder"), std::nullopt,
                                  std::string("out")};
  EXPECT_EQ(std::get<FolderCommandLineError>(read_folder_command_line(words)).message,
            "an argument is not valid Unicode text");
}

// The options of albums, copies and checks, and the standard that a preset brings.
TEST(FolderCommandLine, ReadsAlbumsCopiesAndChecks) {
  const FolderCommandLine line =
      read({"--album", "--skip-within", "0.5", "--dual-mono", "-p", "EBU-R128-S1", "in", "out"});
  const auto& request = std::get<FolderRequest>(line);
  EXPECT_TRUE(request.album);
  EXPECT_TRUE(request.dual_mono);
  EXPECT_EQ(request.skip_within, 0.5);
  ASSERT_NE(request.preset, nullptr);
  EXPECT_EQ(request.preset->name, "ebu-r128-s1");
  EXPECT_EQ(request.preset->max_short_term, -18.0);
  EXPECT_EQ(request.targets.i, -23);
  const FolderCommandLine checking = read({"--check-only", "-p", "atsc-a85", "in"});
  const auto& check = std::get<FolderRequest>(checking);
  EXPECT_TRUE(check.check_only);
  EXPECT_EQ(check.input, "in");
  EXPECT_EQ(check.output, "");
  EXPECT_EQ(check.preset->tolerance, 2);
  EXPECT_EQ(std::get<FolderRequest>(read({"in", "out"})).preset, nullptr);
  // --album-by asks for albums by itself.
  const FolderCommandLine by_tags = read({"--album-by=tags", "in", "out"});
  EXPECT_TRUE(std::get<FolderRequest>(by_tags).album);
  EXPECT_TRUE(std::get<FolderRequest>(by_tags).album_by_tags);
  const FolderCommandLine by_folder = read({"--album", "--album-by", "folder", "in", "out"});
  EXPECT_TRUE(std::get<FolderRequest>(by_folder).album);
  EXPECT_FALSE(std::get<FolderRequest>(by_folder).album_by_tags);
}

// -a takes a list split at its commas, each choice whole: a number of any length or a language.
TEST(FolderCommandLine, ReadsEachChoiceOfTheAudioList) {
  struct Row {
    std::string value;
    std::vector<std::string> audio;
  };
  const std::vector<Row> rows{
      {"eng", {"eng"}},
      {"0,12", {"0", "12"}},
      {"eng,fra,3", {"eng", "fra", "3"}},
  };
  for (const Row& row : rows) {
    const FolderCommandLine line = read({"-a", row.value, "in", "out"});
    const auto* request = std::get_if<FolderRequest>(&line);
    ASSERT_NE(request, nullptr) << row.value;
    EXPECT_EQ(request->audio, row.audio) << row.value;
  }
  // A choice left empty, between commas or after the last, is none that a track could match.
  for (const std::string value : {"0,,2", "eng,"}) {
    EXPECT_EQ(
        error_of({"-a", value, "in", "out"}),
        "-a (--audio) takes track numbers or languages such as 0,2 or eng, not \"" + value + "\"");
  }
}

TEST(FolderCommandLine, AnswersHelpAndVersionWhateverElseItHolds) {
  EXPECT_TRUE(std::holds_alternative<FolderHelp>(read({"--dynamic", "--help", "x"})));
  // A rejected word before it stops the reading first.
  EXPECT_FALSE(std::holds_alternative<FolderHelp>(read({"-x", "-h"})));
  EXPECT_TRUE(std::holds_alternative<FolderVersion>(read({"in", "-V"})));
  // "/?" as Windows programs take it; after "--" it is a name.
  EXPECT_TRUE(std::holds_alternative<FolderHelp>(read({"/?"})));
  EXPECT_TRUE(std::holds_alternative<FolderHelp>(read({"in", "out", "/?"})));
  EXPECT_FALSE(std::holds_alternative<FolderHelp>(read({"--", "/?", "out"})));
  // A preset's name in any case.
  const FolderCommandLine upper = read({"-p", "EBU-R128", "in", "out"});
  ASSERT_TRUE(std::holds_alternative<FolderRequest>(upper));
  EXPECT_EQ(std::get<FolderRequest>(upper).targets.i, -23.0f);
  EXPECT_EQ(render_folder_version(), "gainscout-folder 0.1.0\n");
  const std::string help = render_folder_help();
  EXPECT_TRUE(help.starts_with(std::string(folder_usage_line()) + "\n"));
  for (const Preset& preset : folder_presets()) {
    EXPECT_NE(help.find("    " + std::string(preset.name) + " "), std::string::npos);
  }
  EXPECT_EQ(help.find(" \n"), std::string::npos) << "a line ends in a space";
}

// The presets' rows are filled to 92 columns and no further: a row goes on under its first
// word only where the next word would pass them.
// The containers' usual codecs, a comma after each but the last.
TEST(FolderCommandLine, ListsEachContainersUsualCodec) {
  const std::string help = render_folder_help();
  EXPECT_NE(help.find("wav pcm_s16le, flac flac, mp3 mp3,"), std::string::npos) << help;
  EXPECT_NE(help.find(" m2ts ac3\n"), std::string::npos) << help;
  EXPECT_EQ(help.find("m2ts ac3,"), std::string::npos) << help;
}

TEST(FolderCommandLine, WrapsThePresetsAt92Columns) {
  // On Windows the whole help is fitted to a console window after.
  if (!names_take_quotes()) GTEST_SKIP() << "the help on Windows is fitted to 79 columns";
  const std::string help = render_folder_help();
  const std::size_t from = help.find("Presets:\n");
  ASSERT_NE(from, std::string::npos);
  std::vector<std::string> lines;
  for (std::size_t at = from + 9; at < help.size() && help[at] != '\n';) {
    const std::size_t end = help.find('\n', at);
    lines.push_back(help.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.front(),
            "    ebu-r128     I -23, TP -1: EBU R 128, broadcast in Europe (I within 0.5 LU)");
  const std::string under(17, ' ');
  std::size_t wrapped = 0;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    EXPECT_LE(lines[at].size(), 92u) << lines[at];
    if (at == 0 || !lines[at].starts_with(under)) continue;
    ++wrapped;
    const std::size_t word = lines[at].find(' ', under.size());
    EXPECT_GT(lines[at - 1].size() + 1 + std::min(word, lines[at].size()) - under.size(), 92u)
        << lines[at - 1] << "\n"
        << lines[at];
  }
  // ebu-r128-s1's row goes on once, podcast's twice, streaming's once.
  EXPECT_EQ(wrapped, 4u);
}

}  // namespace
}  // namespace gainscout
