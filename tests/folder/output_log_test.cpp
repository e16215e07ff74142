/*
 * Tests the record of written outputs, in which each entry holds the size and time of an output
 * and of its input, with the settings that made it. Single lines come first, written by log_line
 * and read back by read_log_line, then a whole text through OutputLog::of_text, then the choice
 * that output_before makes from file states and an entry. The last two tests work on real
 * directories: entries go to disk through add, the log is read again, and judge_outputs sorts a
 * scan by what it finds there.
 */
#include "folder/output_log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gainscout {
namespace {

namespace fs = std::filesystem;

// The entry that most tests start from: the output's size and time, then the input's, then the
// settings. The input's time is negative, so a round trip has to keep the sign too.
const LoggedOutput written{{1234, 1700000000123456789}, {99, -5}, "I=-16 LRA=6 TP=-1 linear"};

// The line a text must open with to be taken as a log. It is spelled out here so that whole files
// can be compared with it exactly.
std::string heading() { return "# gainscout-folder log 1\n"; }

// A line is read back as it was written, whatever the name holds; a line cut anywhere, or
// changed, is not a line of the log.
TEST(OutputLog, ReadsBackEveryLineAndNothingTornOrChanged) {
  // Tabs, line ends and backslashes in a name must not be confused with the log's own layout.
  // "back\\slash\\t.ogg" holds a real backslash before a t, which must not come back as a tab.
  for (const std::string name : {"a.flac", "sub/01 Ballad.mp3", "tab\there", "new\nline.wav",
                                 "back\\slash\\t.ogg", "Café \xf0\x9f\x8e\xb5.m4a", "cr\r.wav"}) {
    SCOPED_TRACE(name);
    const std::string line = log_line(name, written);
    ASSERT_EQ(line.back(), '\n');
    // The one newline is the last character, so a name that holds a newline has to be written in
    // another form. Otherwise one entry would be read as two lines.
    ASSERT_EQ(line.find('\n'), line.size() - 1);
    const auto read = read_log_line(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->first, name);
    EXPECT_EQ(read->second.output, written.output);
    EXPECT_EQ(read->second.input, written.input);
    EXPECT_EQ(read->second.settings, written.settings);
    // The bound stops one short of the text that was accepted above: for a line of 50 characters
    // the cuts are 0 to 48, while 49 is the whole line without its newline.
    for (std::size_t cut = 0; cut + 1 < line.size(); ++cut) {
      EXPECT_FALSE(read_log_line(std::string_view(line).substr(0, cut))) << cut;
    }
  }
  std::string changed = log_line("a.flac", written);
  // The length stays the same here, so a check of the length alone would not notice the change.
  changed[0] = '9';
  EXPECT_FALSE(read_log_line(std::string_view(changed).substr(0, changed.size() - 1)));
}

TEST(OutputLog, KeepsTheLastLineOfAnOutputAndPassesOverWhatIsNotWhole) {
  LoggedOutput again = written;
  again.settings = "I=-18 LRA=6 TP=-1 linear";
  // Only the newline will be taken from this line. read_log_line accepts such text, so it is
  // of_text that has to see that the last line was never ended.
  const std::string torn = log_line("b.flac", written);
  const OutputLog log =
      OutputLog::of_text("out", heading() + log_line("a.flac", written) + "not a line\n" +
                                    log_line("c.flac", written) + log_line("a.flac", again) +
                                    torn.substr(0, torn.size() - 1));
  // A bad line among good ones costs only itself: the log stays readable, and the entries on both
  // sides of it are found.
  EXPECT_FALSE(log.unreadable());
  ASSERT_NE(log.find("a.flac"), nullptr);
  EXPECT_EQ(log.find("a.flac")->settings, again.settings);
  EXPECT_NE(log.find("c.flac"), nullptr);
  EXPECT_EQ(log.find("b.flac"), nullptr);  // its line was being written when the run was killed
  EXPECT_EQ(log.find("A.flac"), nullptr);

  // A file that is no log of this program's knows nothing, and says so.
  const OutputLog other = OutputLog::of_text("out", "some notes\n" + log_line("a.flac", written));
  // The first line decides: the entry after it is whole, but is not used without the heading.
  EXPECT_TRUE(other.unreadable());
  EXPECT_EQ(other.find("a.flac"), nullptr);
}

TEST(OutputLog, ReplacesOnlyWhatItWrote) {
  const FileState output{1234, 1700000000123456789};
  const FileState input{99, -5};
  const std::string these = written.settings;
  LoggedOutput other = written;
  other.settings = "I=-18 LRA=6 TP=-1 linear";
  struct Case {
    std::string what;
    std::optional<FileState> output;
    std::optional<FileState> input;
    const LoggedOutput* logged;
    bool log_exists;
    bool takes_tag;
    OutputBefore before;
  };
  const LoggedOutput* none = nullptr;
  // Each of these entries differs from the files' state in one value: the output's size (1235
  // against 1234), its time (by one), or the input's time (-6 against -5). So each shows that this
  // value alone changes the answer.
  const LoggedOutput grown{{1235, output.time}, input, these};
  const LoggedOutput touched{{output.size, output.time + 1}, input, these};
  const LoggedOutput from_older{output, {99, -6}, these};
  // An entry is compared with the output, the input and the settings. Without one, an existing log
  // means that the output is not ours, even where a tag could be read; the tag is asked only when
  // there is no log at all. An input that is gone counts as changed.
  const std::vector<Case> cases{
      {"nothing there", std::nullopt, input, none, true, true, OutputBefore::Nothing},
      {"nothing there, nor a log", std::nullopt, input, none, false, false, OutputBefore::Nothing},
      {"up to date", output, input, &written, true, true, OutputBefore::UpToDate},
      {"other settings", output, input, &other, true, false, OutputBefore::OtherSettings},
      {"its input changed", output, input, &from_older, true, true, OutputBefore::InputChanged},
      {"its input is gone", output, std::nullopt, &written, true, true, OutputBefore::InputChanged},
      {"grown since", output, input, &grown, true, true, OutputBefore::ChangedSince},
      {"touched since", output, input, &touched, true, true, OutputBefore::ChangedSince},
      {"unknown to the log", output, input, none, true, true, OutputBefore::NotOurs},
      {"no log: its tag tells", output, input, none, false, true, OutputBefore::ByTag},
      {"no log, and no tag to tell", output, input, none, false, false, OutputBefore::NotOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(output_before(c.output, c.input, c.logged, c.log_exists, c.takes_tag, these),
              c.before);
  }
}

// Gives each test its own "in" and "out" directories under the system's temporary one. The test's
// name in the path keeps two tests of this fixture apart, and whatever an earlier run left at the
// same path is removed first.
class OutputLogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("gainscout-output-log-" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "in");
    fs::create_directories(root_ / "out");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the input to disk and returns its entry for a scan; the output is left for the test to
  // make. The name needs an extension, since substr(1), which drops the dot, throws on an empty
  // string.
  MediaFile file(const std::string& name) {
    std::ofstream(root_ / "in" / name) << "input " << name;
    MediaFile made;
    made.source = (root_ / "in" / name).string();
    made.target = (root_ / "out" / name).string();
    made.extension = fs::path(name).extension().string().substr(1);
    made.output_name = name;
    return made;
  }
  // Read in binary, so that the comparison sees the line ends just as they were written.
  std::string log_text() const {
    std::ifstream in(root_ / "out" / std::string(OutputLog::file_name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
};

// A run's outputs are sorted by the log: its own are skipped or written again, another's
// fail, and --force writes them all.
TEST_F(OutputLogFiles, SortsTheFilesByWhatIsAtTheirOutputs) {
  const std::string these = written.settings;
  MediaScan scan;
  for (const char* name : {"done.flac", "other.wav", "changed.mp3", "theirs.flac", "new.flac"}) {
    scan.files.push_back(file(name));
    if (std::string(name) != "new.flac") std::ofstream(root_ / "out" / name) << "output";
  }
  OutputLog log = OutputLog::read(root_ / "out");
  EXPECT_FALSE(log.exists());
  // Records both files as they are at the moment of the call, so it must run after the outputs are
  // written and before one is edited. ASSERT leaves only this lambda, not the test.
  const auto logged = [&](const std::string& name, std::string settings) {
    const auto output = file_state(root_ / "out" / name);
    const auto input = file_state(root_ / "in" / name);
    ASSERT_TRUE(output && input);
    ASSERT_EQ(log.add(name, LoggedOutput{*output, *input, std::move(settings)}), std::nullopt);
  };
  logged("done.flac", these);
  logged("other.wav", "I=-18 LRA=6 TP=-1 linear");
  logged("changed.mp3", these);
  // Appending after the entry was added makes the output longer than the log says, which is what
  // marks it as changed since.
  std::ofstream(root_ / "out" / "changed.mp3", std::ios::app) << " edited";
  // Read again, so that the judging below rests on what reached the disk.
  log = OutputLog::read(root_ / "out");
  EXPECT_TRUE(log.exists());

  // judge_outputs changes the scan it is given, moving finished files out of its list, so the
  // forced runs need a copy made before.
  MediaScan forced = scan;
  judge_outputs(scan, log, these, false);
  ASSERT_EQ(scan.skipped_files.size(), 1u);
  EXPECT_EQ(scan.skipped_files[0].output_name, "done.flac");
  struct Judged {
    std::string name;
    OutputBefore before;
    bool redo;
    std::optional<std::string> recorded;
  };
  // The rest keep their order once done.flac is out. Only the file made with other settings
  // carries the recorded ones, and only it is marked to be redone; new.flac needs no redo, as
  // nothing is at its output.
  const std::vector<Judged> judged{
      {"other.wav", OutputBefore::OtherSettings, true, "I=-18 LRA=6 TP=-1 linear"},
      {"changed.mp3", OutputBefore::ChangedSince, false, std::nullopt},
      {"theirs.flac", OutputBefore::NotOurs, false, std::nullopt},
      {"new.flac", OutputBefore::Nothing, false, std::nullopt},
  };
  ASSERT_EQ(scan.files.size(), judged.size());
  for (std::size_t at = 0; at < judged.size(); ++at) {
    SCOPED_TRACE(judged[at].name);
    EXPECT_EQ(scan.files[at].output_name, judged[at].name);
    EXPECT_EQ(scan.files[at].before, judged[at].before);
    EXPECT_EQ(scan.files[at].redo, judged[at].redo);
    EXPECT_EQ(scan.files[at].recorded, judged[at].recorded);
  }
  EXPECT_EQ(not_replaced(scan.files[1], OutputBefore::ChangedSince),
            "its output " + (root_ / "out" / "changed.mp3").string() +
                " has changed since gainscout-folder wrote it, so it is not replaced: move it "
                "away, or give --force to replace it");

  MediaScan inside = forced;
  judge_outputs(forced, log, these, true);
  // With force, done.flac stays in the list as well, although it is up to date.
  EXPECT_EQ(forced.files.size(), 5u);
  for (const MediaFile& each : forced.files) EXPECT_TRUE(each.redo) << each.output_name;

  // Where INPUT lies inside OUTPUT, --force writes again what is this program's, and what is
  // not (an original there, likely) stays.
  judge_outputs(inside, log, these, true, true);
  // Refused files stay in the list with redo unset, so the count is still five. changed.mp3 is
  // among them: the log knows it, but its content is no longer what was logged.
  ASSERT_EQ(inside.files.size(), 5u);
  for (const MediaFile& each : inside.files) {
    SCOPED_TRACE(each.output_name);
    const bool foreign = each.output_name == "changed.mp3" || each.output_name == "theirs.flac";
    EXPECT_EQ(each.redo, !foreign);
    if (foreign) {
      EXPECT_NE(not_replaced(each, each.before).find("INPUT lies inside OUTPUT"),
                std::string::npos);
    }
  }
}

// Runs at once each add whole lines; a torn last line is ended before the next is added, and
// a log that is no log of ours is begun anew. A run that writes nothing makes no log.
TEST_F(OutputLogFiles, AddsWholeLinesFromRunsAtOnce) {
  const fs::path path = root_ / "out" / std::string(OutputLog::file_name);
  const std::string torn = log_line("torn.flac", written);
  // Half a line with no newline. If the first add did not end it, the new entry would run on from
  // it and be lost with it.
  std::ofstream(path, std::ios::binary) << heading() << torn.substr(0, torn.size() / 2);
  OutputLog log = OutputLog::read(root_ / "out");
  // The four threads share one OutputLog and add 800 entries between them, so add has to keep
  // their lines from mixing.
  std::vector<std::thread> runs;
  for (int run = 0; run < 4; ++run) {
    runs.emplace_back([&log, run] {
      for (int file = 0; file < 200; ++file) {
        const std::string name =
            "run " + std::to_string(run) + "/" + std::to_string(file) + ".flac";
        ASSERT_EQ(log.add(name, written), std::nullopt);
      }
    });
  }
  for (std::thread& run : runs) run.join();
  const OutputLog after = OutputLog::read(root_ / "out");
  for (int run = 0; run < 4; ++run) {
    for (int file = 0; file < 200; ++file) {
      EXPECT_NE(after.find("run " + std::to_string(run) + "/" + std::to_string(file) + ".flac"),
                nullptr);
    }
  }
  EXPECT_EQ(after.find("torn.flac"), nullptr);

  // Opening the file this way empties it, so the 800 entries are gone and only a foreign line is
  // left.
  std::ofstream(path, std::ios::binary) << "my own notes\n";
  log = OutputLog::read(root_ / "out");
  ASSERT_TRUE(log.unreadable());
  ASSERT_EQ(log.add("a.flac", written), std::nullopt);
  // The second add must append: if it took the log for unreadable still, it would begin the file
  // anew and lose a.flac.
  ASSERT_EQ(log.add("b.flac", written), std::nullopt);
  EXPECT_EQ(log_text(), heading() + log_line("a.flac", written) + log_line("b.flac", written));
  // A log that the run makes: its heading once, whatever is added after.
  fs::remove(path);
  log = OutputLog::read(root_ / "out");
  ASSERT_EQ(log.add("c.flac", written), std::nullopt);
  ASSERT_EQ(log.add("d.flac", written), std::nullopt);
  EXPECT_EQ(log_text(), heading() + log_line("c.flac", written) + log_line("d.flac", written));
}

}  // namespace
}  // namespace gainscout
