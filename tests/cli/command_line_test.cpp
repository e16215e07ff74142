#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.hpp"

namespace gainscout {
namespace {

// Stands for a word that is not valid Unicode in the tables below.
const std::string invalid = "\xFF";

std::vector<ArgumentWord> command_line(const std::vector<std::string>& words,
                                       ArgumentWord argument_zero = std::string("gainscout")) {
  std::vector<ArgumentWord> result{std::move(argument_zero)};
  for (const std::string& word : words) {
    result.push_back(word == invalid ? ArgumentWord() : ArgumentWord(word));
  }
  return result;
}

// One text per outcome, so that a failing row shows what came out instead.
std::string describe(const CommandLineOutcome& outcome) {
  if (const auto* accepted = std::get_if<AcceptedArguments>(&outcome)) {
    return "accepted input [" + accepted->input + "] I [" + accepted->i + "] LRA [" +
           accepted->lra + "] TP [" + accepted->tp + "]";
  }
  // Help and version show the invocation name; the tables run as "gainscout".
  const auto as = [](const std::string& name) {
    return name == "gainscout" ? std::string() : " as " + name;
  };
  if (const auto* help = std::get_if<HelpRequested>(&outcome)) {
    return "help" + as(help->invocation_name);
  }
  if (const auto* version = std::get_if<VersionRequested>(&outcome)) {
    return "version" + as(version->invocation_name);
  }
  if (std::holds_alternative<InvalidUnicodeWord>(outcome)) return "invalid unicode";
  return "rejected\n" + std::get<CommandLineRejected>(outcome).message;
}

std::string interpret(const std::vector<std::string>& words) {
  return describe(read_command_line(command_line(words)));
}

std::string accepted(const std::string& input, const std::string& i = "-16.0",
                     const std::string& lra = "6.0", const std::string& tp = "-1.0") {
  return describe(AcceptedArguments{input, i, lra, tp});
}

std::string unexpected(const std::string& shown, const std::string& usage) {
  return "rejected\nerror: Found argument '" + shown +
         "' which wasn't expected, or isn't valid in this context\n\nUSAGE:\n    " + usage +
         "\n\nFor more information try --help\n";
}

const std::string general_usage = "gainscout [OPTIONS] <INPUT>";
const std::string full_error_usage = "gainscout <INPUT> --i <I> --lra <LRA> --tp <TP>";

const std::string missing_input =
    "rejected\n"
    "error: The following required arguments were not provided:\n"
    "    <INPUT>\n"
    "\n"
    "USAGE:\n"
    "    gainscout <INPUT> --i <I> --lra <LRA> --tp <TP>\n"
    "\n"
    "For more information try --help\n";

std::string repeated(const std::string& form) {
  return "rejected\nerror: The argument '" + form +
         "' was provided more than once, but cannot be used multiple times\n\nUSAGE:\n    " +
         full_error_usage + "\n\nFor more information try --help\n";
}

struct Row {
  std::vector<std::string> words;
  std::string expected;
};

void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    std::string shown;
    for (const std::string& word : row.words) shown += "[" + word + "] ";
    EXPECT_EQ(interpret(row.words), row.expected) << "words: " << shown;
  }
}

TEST(CommandLine, ErrorMessagesAreExact) {
  EXPECT_EQ(interpret({"-l", "-5", "in.wav"}),
            "rejected\n"
            "error: Found argument '-5' which wasn't expected, or isn't valid in this context\n"
            "\n"
            "USAGE:\n"
            "    gainscout <INPUT> --lra <LRA>\n"
            "\n"
            "For more information try --help\n");
  EXPECT_EQ(interpret({}), missing_input);
  EXPECT_EQ(interpret({"-t", "1", "--tp=2", "in.wav"}),
            "rejected\n"
            "error: The argument '--tp <TP>' was provided more than once, but cannot be used "
            "multiple times\n"
            "\n"
            "USAGE:\n"
            "    gainscout <INPUT> --i <I> --lra <LRA> --tp <TP>\n"
            "\n"
            "For more information try --help\n");
}

TEST(CommandLine, ValuesInEveryForm) {
  check({
      {{"in.wav"}, accepted("in.wav")},
      // I and TP take values that begin with "-", in every spelling.
      {{"-i", "-20", "in.wav"}, accepted("in.wav", "-20")},
      {{"-i-20", "in.wav"}, accepted("in.wav", "-20")},
      {{"-i=-20", "in.wav"}, accepted("in.wav", "-20")},
      {{"--i", "-20", "in.wav"}, accepted("in.wav", "-20")},
      {{"--i=-20", "in.wav"}, accepted("in.wav", "-20")},
      {{"--i==-20", "in.wav"}, accepted("in.wav", "-20")},
      {{"-i==-20", "in.wav"}, accepted("in.wav", "-20")},
      {{"-t", "-1.5", "in.wav"}, accepted("in.wav", "-16.0", "6.0", "-1.5")},
      {{"--tp", "-0.5", "in.wav"}, accepted("in.wav", "-16.0", "6.0", "-0.5")},
      // LRA takes such a value only attached to its own word.
      {{"-l-5", "in.wav"}, accepted("in.wav", "-16.0", "-5")},
      {{"-l=-5", "in.wav"}, accepted("in.wav", "-16.0", "-5")},
      {{"--lra=-5", "in.wav"}, accepted("in.wav", "-16.0", "-5")},
      {{"-l5", "in.wav"}, accepted("in.wav", "-16.0", "5")},
      {{"--lra", "7", "in.wav"}, accepted("in.wav", "-16.0", "7")},
      {{"---lra", "5", "in.wav"}, accepted("in.wav", "-16.0", "5")},
      // Any order, all three together.
      {{"in.wav", "-i", "-20"}, accepted("in.wav", "-20")},
      {{"-t", "-2", "in.wav", "--lra", "9", "-i=-23"}, accepted("in.wav", "-23", "9", "-2")},
      // Values are never split, trimmed or converted.
      {{"-i", "-20,5", "in.wav"}, accepted("in.wav", "-20,5")},
      {{"--lra=5=6", "in.wav"}, accepted("in.wav", "-16.0", "5=6")},
      {{"-i", " -20 ", "in.wav"}, accepted("in.wav", " -20 ")},
      {{"-i", "loud", "in.wav"}, accepted("in.wav", "loud")},
      // Empty values are left to the conversion to reject.
      {{"-i", "", "in.wav"}, accepted("in.wav", "")},
      {{"--i=", "in.wav"}, accepted("in.wav", "")},
      {{"-i=", "in.wav"}, accepted("in.wav", "")},
  });
}

TEST(CommandLine, PendingOptionsAndTheDoubleDash) {
  check({
      // A pending I or TP swallows anything, flags and "--" included.
      {{"-i", "-h", "in.wav"}, accepted("in.wav", "-h")},
      {{"-t", "-V", "in.wav"}, accepted("in.wav", "-16.0", "6.0", "-V")},
      {{"-i", "--tp", "in.wav"}, accepted("in.wav", "--tp")},
      {{"-t", "--", "in.wav"}, accepted("in.wav", "-16.0", "6.0", "--")},
      {{"--tp", "--", "--", "-x.wav"}, accepted("-x.wav", "-16.0", "6.0", "--")},
      // A pending LRA does not; left without a value it runs with the default.
      {{"-l", "--", "in.wav"}, accepted("in.wav")},
      {{"in.wav", "-l", "--"}, accepted("in.wav")},
      {{"-l", "-i", "-20", "in.wav"}, accepted("in.wav", "-20")},
      {{"-l", "--", "5"}, accepted("5")},
      // The word "-" never starts an argument, so even LRA takes it.
      {{"-l", "-", "in.wav"}, accepted("in.wav", "-16.0", "-")},
      {{"in.wav", "-i"}, accepted("in.wav")},
      {{"in.wav", "-t"}, accepted("in.wav")},
      // After "--" every word is the input, "--" and flags included.
      {{"--", "-name.wav"}, accepted("-name.wav")},
      {{"--", "--"}, accepted("--")},
      {{"--", "-h"}, accepted("-h")},
      {{"-i", "-5", "--", "-i"}, accepted("-i", "-5")},
      {{"-"}, accepted("-")},
      {{""}, accepted("")},
  });
}

TEST(CommandLine, UnexpectedArguments) {
  check({
      {{"-l", "-5", "in.wav"}, unexpected("-5", "gainscout <INPUT> --lra <LRA>")},
      {{"-l", "-5"}, unexpected("-5", "gainscout <INPUT> --lra <LRA>")},
      {{"in.wav", "other.wav"}, unexpected("other.wav", general_usage)},
      {{"--", "a", "b"}, unexpected("b", general_usage)},
      {{"-i", "5", "in.wav", "x"}, unexpected("x", "gainscout <INPUT> --i <I>")},
      // Long names are compared exactly; an attached value is not shown.
      {{"--LRA", "5"}, unexpected("--LRA", general_usage)},
      {{"--lr", "5"}, unexpected("--lr", general_usage)},
      {{"--i5"}, unexpected("--i5", general_usage)},
      {{"--help-me"}, unexpected("--help-me", general_usage)},
      {{"--foo=bar"}, unexpected("--foo", general_usage)},
      {{"--=5"}, unexpected("--", general_usage)},
      {{"---"}, unexpected("--", general_usage)},
      // A short form is rejected for its first character, a whole one.
      {{"-x"}, unexpected("-x", general_usage)},
      {{"-xh"}, unexpected("-x", general_usage)},
      {{"-I", "5"}, unexpected("-I", general_usage)},
      {{"-=5"}, unexpected("-=", general_usage)},
      {{"-\xC3\xA9t"}, unexpected("-\xC3\xA9", general_usage)},
      // The usage line lists the options met before the fault, in the order I, LRA, TP.
      {{"-i", "1", "--foo"}, unexpected("--foo", "gainscout <INPUT> --i <I>")},
      {{"-t", "1", "-l", "2", "-q"}, unexpected("-q", "gainscout <INPUT> --lra <LRA> --tp <TP>")},
      // "-l" is the value of TP here, so LRA was never met.
      {{"--tp", "-l", "-i=0", "a", "b"}, unexpected("b", "gainscout <INPUT> --i <I> --tp <TP>")},
      // The first fault wins, before help and before completion.
      {{"in.wav", "extra", "-h"}, unexpected("extra", general_usage)},
      {{"-x", "-y"}, unexpected("-x", general_usage)},
      {{"-i", "1", "-i", "2", "a", "b"}, unexpected("b", "gainscout <INPUT> --i <I>")},
  });
}

TEST(CommandLine, MissingInputAndRepeatedOptions) {
  check({
      {{}, missing_input},
      {{"--"}, missing_input},
      {{"-i"}, missing_input},
      {{"-l", "--"}, missing_input},
      {{"-i", "in.wav"}, missing_input},
      {{"-i", "1", "-i", "2"}, missing_input},
      {{"-l", "1", "-l", "in.wav"}, missing_input},
      {{"-i", "1", "-i", "2", "in.wav"}, repeated("--i <I>")},
      {{"-i", "1", "--i=2", "in.wav"}, repeated("--i <I>")},
      {{"-i1", "-i1", "in.wav"}, repeated("--i <I>")},
      // A repetition without a value still counts.
      {{"in.wav", "-l", "1", "-l"}, repeated("--lra <LRA>")},
      {{"-l", "-l", "5", "in.wav"}, repeated("--lra <LRA>")},
      {{"-t1", "-t2", "x"}, repeated("--tp <TP>")},
      // Several repeated: the first in the order I, LRA, TP is named.
      {{"-t1", "-t2", "-i1", "-i2", "x"}, repeated("--i <I>")},
  });
}

TEST(CommandLine, HelpAndVersionActAtOnce) {
  check({
      {{"-h"}, "help"},
      {{"--help"}, "help"},
      {{"--help=anything"}, "help"},
      {{"---help"}, "help"},
      {{"-hV"}, "help"},
      {{"-hx"}, "help"},
      {{"-V"}, "version"},
      {{"--version"}, "version"},
      {{"--version=1"}, "version"},
      {{"-Vh"}, "version"},
      // Words after the flag are not read, and completion does not run.
      {{"-h", "--foo", "a", "b"}, "help"},
      {{"-V", invalid}, "version"},
      {{"-i", "1", "-i", "2", "-h"}, "help"},
      {{"in.wav", "-V"}, "version"},
      // A pending LRA does not swallow a flag; a pending I does.
      {{"-l", "-h"}, "help"},
      {{"-i", "-h"}, missing_input},
      {{"--", "--help"}, accepted("--help")},
  });
}

TEST(CommandLine, WordsThatAreNotValidUnicode) {
  check({
      {{invalid}, "invalid unicode"},
      {{"in.wav", invalid}, "invalid unicode"},
      {{"-i", invalid, "in.wav"}, "invalid unicode"},
      {{"--", invalid}, "invalid unicode"},
      {{invalid, "-h"}, "invalid unicode"},
      // Found before the completion checks.
      {{"-i", "1", "-i", "2", invalid}, "invalid unicode"},
      // An unknown long name first has every later word tested ...
      {{"--foo", invalid}, "invalid unicode"},
      {{"--foo=bar", "in.wav", "x", invalid}, "invalid unicode"},
      // ... while other rejections stop reading at their word.
      {{"in.wav", "other.wav", invalid}, unexpected("other.wav", general_usage)},
      {{"-x", invalid}, unexpected("-x", general_usage)},
      {{"--foo", "in.wav"}, unexpected("--foo", general_usage)},
  });
  // Argument zero only names the program: the words after it decide, under the fallback name.
  EXPECT_EQ(describe(read_command_line(command_line({"in.wav"}, std::nullopt))),
            accepted("in.wav"));
  EXPECT_EQ(describe(read_command_line(command_line({"--foo", "in.wav"}, std::nullopt))),
            unexpected("--foo", general_usage));
}

TEST(CommandLine, InvocationName) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"gainscout", "gainscout"},
      {"gainscout.exe", "gainscout.exe"},
      {"C:\\Tools\\gainscout.exe", "gainscout.exe"},
      {"/usr/local/bin/gainscout", "gainscout"},
      {"./gainscout", "gainscout"},
      {"tools/gs/", "gs"},
      {"C:\\Tools\\gs.exe\\\\", "gs.exe"},
      {"C:/mixed\\seps/gs.exe", "gs.exe"},
      {"C:gs.exe", "gs.exe"},
      {"C:\\Program Files\\loud scan.exe", "loud scan.exe"},
      {"\\\\server\\share\\gs.exe", "gs.exe"},
      // Nothing usable: the application name.
      {"", "gainscout"},
      {"C:", "gainscout"},
      {"C:\\", "gainscout"},
      {"c:/", "gainscout"},
      {"\\\\?\\C:\\", "gainscout"},
      {"/", "gainscout"},
      {"\\", "gainscout"},
      {".", "gainscout"},
      {"..", "gainscout"},
      {"tools/.", "gainscout"},
      {"tools\\..\\", "gainscout"},
  };
  for (const auto& [argument_zero, expected] : rows) {
    const std::vector<ArgumentWord> words{argument_zero};
    EXPECT_EQ(invocation_name(words), expected) << "argument zero: " << argument_zero;
  }
  EXPECT_EQ(invocation_name({}), "gainscout");
  const std::vector<ArgumentWord> not_unicode{std::nullopt};
  EXPECT_EQ(invocation_name(not_unicode), "gainscout");

  // The errors show the name as invoked, spaces and all.
  const CommandLineOutcome outcome =
      read_command_line(command_line({"a", "b"}, "C:\\Program Files\\loud scan.exe"));
  EXPECT_EQ(describe(outcome), unexpected("b", "loud scan.exe [OPTIONS] <INPUT>"));
  // Help and version carry the name their texts show.
  EXPECT_EQ(describe(read_command_line(command_line({"-h"}, "C:\\bin\\loud scan.exe"))),
            "help as loud scan.exe");
  EXPECT_EQ(describe(read_command_line(command_line({"-V"}, "/usr/bin/gs"))), "version as gs");
  EXPECT_EQ(describe(read_command_line(command_line({"-V"}, std::nullopt))), "version");
}

TEST(CommandLine, UsageLine) {
  EXPECT_EQ(render_usage("gainscout"), "gainscout [OPTIONS] <INPUT>");
  EXPECT_EQ(render_usage("gainscout.exe", {false, true, false}),
            "gainscout.exe <INPUT> --lra <LRA>");
  EXPECT_EQ(render_usage("gs", {true, false, true}), "gs <INPUT> --i <I> --tp <TP>");
  EXPECT_EQ(render_usage("gs", {true, true, true}), "gs <INPUT> --i <I> --lra <LRA> --tp <TP>");
}

}  // namespace
}  // namespace gainscout
