/*
 * Turns the program's argument words into a request, a call for help or version, or an error, and
 * builds the usage, version and help texts. One pass over the words gathers flags, names and
 * values as raw texts; only after the last word does a second step check how they go together and
 * convert them, so the order of options does not matter. Errors are returned as values, and the
 * first one met ends the reading. Static tables of presets and valued options drive the parsing,
 * and the presets and container kinds also fill rows of the help.
 */
#include "folder/folder_command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "folder/output_encoding.hpp"
#include "report/failure_note.hpp"
#include "report/loudnorm_ranges.hpp"
#include "system/file_access.hpp"
#include "text/ascii_case.hpp"
#include "text/quoted_text.hpp"
#include "text/text_layout.hpp"
#include "values/target_names.hpp"

namespace gainscout {
namespace {

// Only the version line is built from this name. The usage line and the help spell the program's
// name out in their literals, so a rename has to change those too.
constexpr std::string_view program = "gainscout-folder";

constexpr std::array<Preset, 5> presets{{
    {"ebu-r128", "-23", "-1", "EBU R 128, broadcast in Europe (I within 0.5 LU)", 0.5, {}},
    {"ebu-r128-s1", "-23", "-1",
     "EBU R 128 s1, short-form content: adverts, trailers (short-term at most -18 LUFS)", 0.5,
     -18.0},
    {"atsc-a85", "-24", "-2", "ATSC A/85, broadcast in North America (I within 2 dB)", 2, {}},
    {"podcast",
     "-16",
     "-1",
     "Apple's podcast requirements (I within 1 dB); with --dual-mono a mono file at -16 is -19 "
     "as one channel measures, the level that podcast guidelines give for mono",
     1,
     {}},
    {"streaming",
     "-14",
     "-1",
     "the level the large music and video services normalize to (I within 1 LU)",
     1,
     {}},
}};

// The options that take a value, by their two spellings.
enum class Valued { I, Lra, Tp, Preset, Jobs, Audio, Report, SkipWithin, AlbumBy };
// One row of the lookup that the parser walks for a word that is none of the plain flags.
struct ValuedOption {
  // Chooses the slot in Reading::values, so the row's place in the table does not matter to where
  // a value is stored.
  Valued which;
  // A null character means that there is no short form; the matching and the error texts both test
  // for it.
  char short_form;
  // Held without the leading dashes, which the parser strips before it compares.
  std::string_view long_form;
};
// The first three rows take their spellings from target_names by position, so they rely on I, LRA
// and TP standing there in that order. The size of this table is also the number of value slots:
// with nine enumerators the last, AlbumBy, has index 8. A new enumerator needs its row here and a
// larger size, or its slot would lie past the end.
constexpr std::array<ValuedOption, 9> valued_options{{
    {Valued::I, target_names[0].short_form, target_names[0].long_form},
    {Valued::Lra, target_names[1].short_form, target_names[1].long_form},
    {Valued::Tp, target_names[2].short_form, target_names[2].long_form},
    {Valued::Preset, 'p', "preset"},
    {Valued::Jobs, 'j', "jobs"},
    {Valued::Audio, 'a', "audio"},
    {Valued::Report, '\0', "report"},  // no short form
    {Valued::SkipWithin, '\0', "skip-within"},
    {Valued::AlbumBy, '\0', "album-by"},
}};

// What has been read so far: the values as texts, converted once the whole line is read.
struct Reading {
  // Indexed by Valued. An empty optional means that the option was not given, which differs from
  // an empty text: "--report=" stores an empty text, and complete refuses it.
  std::optional<std::string> values[valued_options.size()];
  // In the order typed: the input first, then the output. How many there must be is checked only
  // at the end, since --check-only may come after them.
  std::vector<std::string> names;
  bool dry_run = false;
  // The one flag that starts as true, because its option, --no-check, turns it off.
  bool check = true;
  bool dynamic = false;
  bool force = false;
  bool album = false;
  bool dual_mono = false;
  bool check_only = false;
};

// The messages carry no line end, while the notes written out in this file end with their own.
FolderCommandLineError error(std::string message, std::string notes = {}) {
  return FolderCommandLineError{std::move(message), std::move(notes)};
}

}  // namespace

// Empty unless names cannot hold quotes on this system and one of the names has one. For example,
// "in\" "out" on a Windows command line arrives as the single word in" out, so the user is told of
// one name where two were typed; this note explains the count.
std::string quote_note(const std::vector<std::string>& names) {
  if (names_take_quotes()) return {};
  const bool quoted = std::any_of(names.begin(), names.end(), [](const std::string& name) {
    return name.find('"') != std::string::npos;
  });
  if (!quoted) return {};
  return "note: no Windows name holds a double quote: CMD reads a backslash before a closing "
         "quote (\"in\\\") as a quote in the name, and the words after it run on; write a "
         "folder without the backslash at its end (\"in\" \"out\")\n";
}

namespace {

// Names an option in the error for a value given twice: both spellings where there are two,
// otherwise the long one with its dashes, as in --report.
std::string option_name(const ValuedOption& option) {
  if (option.short_form == '\0') return "--" + std::string(option.long_form);
  return option_spellings(option.short_form, option.long_form);
}

// A target text as gainscout converts it, with the note gainscout gives for one that is not a
// number.
std::optional<FolderCommandLineError> convert(const TargetName& target, std::string_view text,
                                              float& value) {
  // The value is written only when the conversion succeeds; after a failure it is as the caller
  // left it, and the caller returns the error at once.
  auto converted = parse_target(text);
  if (converted) {
    value = converted.value();
    return std::nullopt;
  }
  return error(target.spellings() + " takes a number, not " + quoted(text),
               target_note(target, text));
}

// The whole text has to be the number: from_chars stops at the first character that it cannot use,
// so "4x" leaves the end short of the text's end and is refused. A number too large for size_t
// comes back as a failure, not as a wrapped value.
std::optional<std::size_t> read_jobs(std::string_view text) {
  std::size_t jobs = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (failure != std::errc() || end != text.data() + text.size() || text.starts_with("+")) {
    return std::nullopt;
  }
  // Both ends are allowed, as the help says: 1 and 9999 pass, 0 and 10000 do not.
  if (jobs < 1 || jobs > 9999) return std::nullopt;
  return jobs;
}

// What --check-only, which writes nothing, cannot go with: the first such option given.
std::optional<std::string_view> writing_option(const Reading& reading) {
  // The order of these tests decides which option is named when several were given: with --force
  // and -n together it is -n, whichever was typed first. The texts are literals, so the returned
  // view stays valid. Options that only shape the measurement or the report, such as --dual-mono,
  // --album or --report, are not listed and may stand beside --check-only.
  if (reading.dry_run) return "-n (--dry-run)";
  if (!reading.check) return "--no-check";
  if (reading.dynamic) return "--dynamic";
  if (reading.force) return "--force";
  if (reading.values[static_cast<std::size_t>(Valued::SkipWithin)]) return "--skip-within";
  return std::nullopt;
}

// Checks that need the whole line come first (names, options that exclude each other), then the
// values are converted. The names are moved out of the reading, so it can serve for one call only.
// Each failed check returns at once, so a line with several mistakes is told of one at a time.
FolderCommandLine complete(Reading& reading) {
  // Taken before the names are moved into the request, and used afterwards to tell whether there
  // is an output.
  const std::size_t count = reading.names.size();
  if (reading.check_only && count != 1) {
    return error("--check-only takes an input alone (got " + std::to_string(count) +
                     (count == 1 ? " name)" : " names)"),
                 quote_note(reading.names));
  }
  if (!reading.check_only && count != 2) {
    return error("give an input and an output (got " + std::to_string(count) +
                     (count == 1 ? " name)" : " names)"),
                 quote_note(reading.names));
  }
  if (reading.check_only) {
    if (auto option = writing_option(reading)) {
      return error("--check-only writes nothing, so " + std::string(*option) +
                   " does not go with it");
    }
  }
  const auto& album_by = reading.values[static_cast<std::size_t>(Valued::AlbumBy)];
  // Compared exactly, in lower case, unlike a preset's name: "Tags" is refused.
  if (album_by && *album_by != "folder" && *album_by != "tags") {
    return error("--album-by takes folder or tags, not " + quoted(*album_by));
  }
  // --album-by asks for albums: --album beside it says no more.
  if (album_by) reading.album = true;
  // Has to follow the line that lets --album-by switch albums on; tested earlier, "--album-by tags
  // --dynamic" would pass.
  if (reading.album && reading.dynamic) {
    return error(
        "--album gives every track of an album one gain, so --dynamic does not go with "
        "it");
  }
  FolderRequest request;
  request.input = std::move(reading.names[0]);
  // With --check-only there is one name, and the request's output keeps its initial value.
  if (count == 2) request.output = std::move(reading.names[1]);
  request.dry_run = reading.dry_run;
  request.check = reading.check;
  request.dynamic = reading.dynamic;
  request.force = reading.force;
  request.album = reading.album;
  // An optional without a value never equals a text, so this is false both for "folder" and when
  // --album-by was not given.
  request.album_by_tags = album_by == "tags";
  request.dual_mono = reading.dual_mono;
  request.check_only = reading.check_only;
  // The defaults as texts, later replaced by a preset and then by typed values. With "-p ebu-r128
  // -t -2" they become I -23, LRA 6.0 and TP -2. The help repeats these defaults by hand.
  std::string i = "-16.0", lra = "6.0", tp = "-1.0";
  if (const auto& name = reading.values[static_cast<std::size_t>(Valued::Preset)]) {
    const Preset* found = nullptr;
    // In any case, as Windows users write names: EBU-R128 is ebu-r128.
    for (const Preset& preset : presets) {
      // The pointer is to an entry of the static table, so it stays valid in the request after
      // this function returns.
      if (same_ignoring_case(preset.name, *name)) found = &preset;
    }
    if (found == nullptr) {
      return error(
          "-p (--preset) takes ebu-r128, ebu-r128-s1, atsc-a85, podcast or streaming, not " +
          quoted(*name));
    }
    i = found->i;
    tp = found->tp;
    // Recorded even when -i or -t below replaces its figures, so a set preset does not mean that
    // the targets are the preset's own.
    request.preset = found;
  }
  // Read after the preset, so a typed target wins wherever it stood on the line: "-i -20 -p
  // ebu-r128" still gives I -20.
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::I)]) i = *value;
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Lra)]) lra = *value;
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Tp)]) tp = *value;
  // In gainscout's order, so that the first target that is not a number is the one named.
  const std::string* texts[] = {&i, &lra, &tp};
  // The arrays here and below are matched to target_names by position: I, LRA, TP. A target added
  // there, or another order, has to be carried into both, or a text would be converted into the
  // wrong member.
  for (std::size_t at = 0; at < target_names.size(); ++at) {
    auto failed = convert(target_names[at], *texts[at], request.targets.*target_names[at].value);
    if (failed) return *failed;
  }
  // What loudnorm would refuse is refused here, before any file is measured, in gainscout's
  // words for the same refusal.
  const OptionRange* ranges[] = {&i_range, &lra_range, &tp_range};
  for (std::size_t at = 0; at < target_names.size(); ++at) {
    const float value = request.targets.*target_names[at].value;
    const auto wide = static_cast<double>(value);
    // Written as the condition to pass, not the one to fail, so that a NaN, for which both
    // comparisons are false, is refused too. The ends themselves are allowed: I -5 passes and -4
    // is refused.
    if (wide >= ranges[at]->min && wide <= ranges[at]->max) continue;
    std::string min, max, given;
    format_target(static_cast<float>(ranges[at]->min), min);
    format_target(static_cast<float>(ranges[at]->max), max);
    // The error shows the converted number in the same format as the limits, not the text as it
    // was typed.
    format_target(value, given);
    return error("loudnorm takes " + std::string(target_names[at].display) + " from " + min +
                 " to " + max + ", not " + given + ": give " + target_names[at].spellings() +
                 " a value in that range");
  }
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Report)]) {
    // Reached by "--report=" or by an empty word after --report. A lone "-" gets no treatment here
    // and is handed on as it stands.
    if (value->empty()) return error("--report takes a file's name, or - for standard output");
    request.report = *value;
  }
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Audio)]) {
    // Walks the list from comma to comma. For "0,2" the first round takes "0" and drops two
    // characters, the second takes "2", which is all that is left, and stops. An empty list, a
    // doubled comma or one at the end yields an empty choice, which is refused.
    std::string_view rest = *value;
    for (;;) {
      const std::string_view choice = rest.substr(0, rest.find(','));
      // Digits are only recognized here, not converted: the choice is kept as text, and whether a
      // file has such a track is not known yet.
      const bool number =
          !choice.empty() && choice.find_first_not_of("0123456789") == std::string_view::npos;
      // Lower-case ASCII letters only, at most eight of them, so "ENG" or "e2" is refused.
      const bool language =
          !choice.empty() && choice.size() <= 8 &&
          choice.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
      if (!number && !language) {
        return error("-a (--audio) takes track numbers or languages such as 0,2 or eng, not " +
                     quoted(*value));
      }
      request.audio.emplace_back(choice);
      // The choice fills the rest only when no comma was found, which makes it the last one.
      // Otherwise there is a comma behind it, so removing one character more than the choice
      // cannot run past the end.
      if (choice.size() == rest.size()) break;
      rest.remove_prefix(choice.size() + 1);
    }
  }
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::SkipWithin)]) {
    double within = 0;
    const auto [end, failure] =
        std::from_chars(value->data(), value->data() + value->size(), within);
    // As for the jobs, nothing may follow the number. The test is !(within >= 0) rather than
    // within < 0 because from_chars also reads "nan", for which every ordered comparison is false.
    // 0 and 10 are both allowed.
    if (failure != std::errc() || end != value->data() + value->size() || !(within >= 0) ||
        within > 10) {
      return error("--skip-within takes a number of LU from 0 to 10, not " + quoted(*value));
    }
    request.skip_within = within;
  }
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Jobs)]) {
    const std::optional<std::size_t> jobs = read_jobs(*value);
    if (!jobs) return error("-j takes a number of files from 1 to 9999, not " + shown_name(*value));
    request.jobs = *jobs;
  }
  return request;
}

}  // namespace

// A view of the static table, valid for as long as the program runs.
std::span<const Preset> folder_presets() noexcept { return presets; }

// Without a line end, since the help begins with this line and goes on from it.
std::string_view folder_usage_line() noexcept {
  return "usage: gainscout-folder [OPTIONS] INPUT OUTPUT";
}

// Word 0 is the program's own name and is skipped. Help and version return as soon as they are
// met: a mistake before --help is reported instead, and one after it is not looked at, apart from
// a word that is not Unicode.
FolderCommandLine read_folder_command_line(std::span<const ArgumentWord> words) {
  Reading reading;
  // A word that is not Unicode cannot be a name of ours to give ffmpeg, nor shown.
  for (std::size_t at = 1; at < words.size(); ++at) {
    // All words are tested before any is read, which is what lets the loop below take each word,
    // and the value after an option, without testing again.
    if (!words[at]) return error("an argument is not valid Unicode text");
  }
  bool options_ended = false;
  for (std::size_t at = 1; at < words.size(); ++at) {
    const std::string& word = *words[at];
    // "/?" asks for help, as Windows programs take it.
    if (!options_ended && word == "/?") return FolderHelp{};
    // A single "-" is a name, and so is an empty word. After "--" everything is a name, even
    // "--force" or a second "--", so this test has to come before those for options.
    if (options_ended || word == "-" || !word.starts_with("-")) {
      reading.names.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    if (word == "-h" || word == "--help") return FolderHelp{};
    if (word == "-V" || word == "--version") return FolderVersion{};
    // Caught by name so that the user learns what replaced them, instead of being told of an
    // unknown option.
    if (word == "--linear-only" || word == "--keep-linear") {
      return error(word + " is gone: every track is linear unless --dynamic is given",
                   "note: a track is normalized by one gain, lowered where its true peak would "
                   "pass TP; --dynamic lets loudnorm's dynamic mode reach I instead\n");
    }
    // The flags match the whole word, so they cannot be run together after one dash or take "=".
    // Giving one twice changes nothing, unlike an option with a value.
    if (word == "--dynamic") {
      reading.dynamic = true;
      continue;
    }
    if (word == "--force") {
      reading.force = true;
      continue;
    }
    if (word == "--album") {
      reading.album = true;
      continue;
    }
    if (word == "--dual-mono") {
      reading.dual_mono = true;
      continue;
    }
    if (word == "--check-only") {
      reading.check_only = true;
      continue;
    }
    if (word == "-n" || word == "--dry-run") {
      reading.dry_run = true;
      continue;
    }
    if (word == "--no-check") {
      reading.check = false;
      continue;
    }
    const ValuedOption* option = nullptr;
    std::optional<std::string> value;
    // The word without its dashes. It cannot be empty: "-" was taken as a name and "--" ended the
    // options, so the look at its first character further down has one to read.
    const std::string_view rest = std::string_view(word).substr(word.starts_with("--") ? 2 : 1);
    for (const ValuedOption& candidate : valued_options) {
      if (word.starts_with("--")) {
        // Splits at the first "=" only: "--report=a=b" gives the name "report" and the value
        // "a=b". With no "=" the name is all of it, and the value stays unset until the next word
        // is taken.
        const std::string_view name = rest.substr(0, rest.find('='));
        if (name != candidate.long_form) continue;
        if (name.size() < rest.size()) value = std::string(rest.substr(name.size() + 1));
      } else {
        // Only the first character is compared, and what follows it is the value: "-i-20" and
        // "-i=-20" both give "-20", since one leading "=" is dropped. A bare "-i" leaves the value
        // unset, while "-i=" sets it to an empty text.
        if (candidate.short_form == '\0' || rest.front() != candidate.short_form) continue;
        std::string_view attached = rest.substr(1);
        if (attached.starts_with("=")) attached.remove_prefix(1);
        if (rest.size() > 1) value = std::string(attached);
      }
      option = &candidate;
      break;
    }
    if (option == nullptr) {
      // Only the option itself is shown, without its value: "--foo=bar" is named as "--foo" and
      // "-xyz" as "-x".
      const std::string_view name = word.starts_with("--")
                                        ? std::string_view(word).substr(0, word.find('='))
                                        : std::string_view(word).substr(0, 2);
      return error("unknown option " + shown_name(name));
    }
    if (!value) {
      if (at + 1 == words.size()) {
        return error(std::string(word) + (option->which == Valued::Jobs ? " takes a number of files"
                                          : option->which == Valued::Preset
                                              ? " takes a preset's name"
                                          : option->which == Valued::Report ? " takes a file's name"
                                                                            : " takes a number"));
      }
      // The next word is taken whatever it looks like, because targets are negative: in "-i -20"
      // the second word starts with a dash too. Moving the loop's own counter on keeps that word
      // from being read again as an option.
      value = *words[++at];
    }
    // Both spellings of an option share one slot, so "-i -20 --i=-18" is refused as given more
    // than once rather than letting the later value win.
    auto& slot = reading.values[static_cast<std::size_t>(option->which)];
    if (slot) return error(option_name(*option) + " is given more than once");
    slot = std::move(value);
  }
  return complete(reading);
}

std::string render_folder_version() {
  std::string line(program);
  // GAINSCOUT_VERSION is joined to its neighbours by the preprocessor, so it has to be defined as
  // a string literal.
  line += " " GAINSCOUT_VERSION "\n";
  return line;
}

// Builds the whole help as one string, from fixed text, the parts that differ by system, and rows
// made from the tables. Fixed lines are broken by hand, so an edit has to mind where the
// neighbouring pieces begin and end.
std::string render_folder_help() {
  // On Windows the help speaks of Windows: its paths, no FIFOs, links or hang-ups, and the
  // manual as the text file beside the program.
  const bool windows = !names_take_quotes();
  std::string text(folder_usage_line());
  text +=
      "\n       gainscout-folder --check-only [OPTIONS] INPUT\n\n"
      "Normalizes every media file under the folder INPUT, subfolders included, into the same\n"
      "relative path under the folder OUTPUT, with the same extension: a.wav becomes\n";
  text += windows ? "OUTPUT\\a.wav, sub\\b.mp3 becomes OUTPUT\\sub\\b.mp3."
                  : "OUTPUT/a.wav, sub/b.mp3 becomes OUTPUT/sub/b.mp3.";
  text +=
      " INPUT may also be one file; OUTPUT is\n"
      "then the output file (of another media extension, written in that container) or the\n"
      "folder to write it into. Nothing under INPUT is ever written.\n"
      "\n"
      "OPTIONS:\n"
      "    -i, --i I            Integrated loudness target in LUFS [default: -16]\n"
      "    -l, --lra LRA        Loudness range target in LU [default: 6]\n"
      "    -t, --tp TP          Maximum true peak in dBTP [default: -1]\n"
      "    -p, --preset NAME    The targets I and TP of a preset (below), in any case; -i and -t\n"
      "                         given beside it win\n"
      "    -a, --audio LIST     The audio tracks to normalize, by number among a file's audio\n"
      "                         tracks (0,2) or by language in any ISO 639 code (de, deu and\n"
      "                         ger alike); the others are copied unchanged, and a file with\n"
      "                         none of them is left alone [default: every track]\n"
      "    -j, --jobs N         Files done at the same time, 1 to 9999, at most twice the\n"
      "                         processors, beyond which they only share them [default: the\n"
      "                         number of processors]\n"
      "    --dynamic            Let loudnorm's dynamic mode bring to I a track that its true\n"
      "                         peak would hold more than 0.5 LU below I, or whose loudness\n"
      "                         range is above LRA; one that it lands farther from I than one\n"
      "                         gain would, or above TP, is written at that gain after all\n"
      "                         [default: every track linear, by one gain]\n"
      "    --no-check           Do not measure the lossy and dynamic outputs (one ffmpeg fewer\n"
      "                         a file); by default each such track is measured, and written\n"
      "                         again, at most twice, when it missed its targets\n"
      "    --force              Write every file again, and replace what is at an output's\n"
      "                         place even where gainscout-folder did not write it\n"
      "    --album              Take the audio files of each folder (not its subfolders) as one\n"
      "                         album: their blocks gated together as one programme, brought\n"
      "                         to I by one gain, lowered where the album's highest true peak\n"
      "                         would pass TP, so that the tracks keep their differences;\n"
      "                         a disc's folder (CD1, Disc 2) belongs to the album above it\n"
      "    --album-by KIND      What makes an album for --album (and asks for it): folder,\n"
      "                         as above, or tags: the files whose tags name the same album\n"
      "                         and album artist (or, without one, artist), wherever they\n"
      "                         are; a file whose tags name no album is normalized alone\n"
      "                         [default: folder]\n"
      "    --skip-within LU     Copy as it is, byte for byte, a file whose every track to\n"
      "                         normalize already measures within LU of I (or of the level\n"
      "                         that one gain held by its true peak gives) and at most TP\n"
      "    --dual-mono          Measure and normalize a mono track as played on two speakers\n"
      "                         (3 dB louder than one channel: -16 dual-mono is -19 mono)\n"
      "    --check-only         Measure INPUT (no OUTPUT) and judge each file, with -p by its\n"
      "                         standard; write nothing but the report. Exit status 0 when\n"
      "                         every file is compliant, 3 when some is not, 1 when some\n"
      "                         failed; with --album, each album of several files is judged\n"
      "                         as one programme too, and the status follows the albums\n"
      "    --report FILE        Write a JSON Lines report, one object a file (schema 3, in";
  // The text before this stops in mid-sentence after "in", so each choice has to carry on from
  // there and bring its own line break and indent. The joins further down that choose by system
  // work alike.
  text += windows ? "\n                         gainscout-folder.txt)"
                  : " the\n                         manual page)";
  // The ranges stated in this part are typed by hand, while the parser checks against the
  // OptionRange values; a change there has to be copied here.
  text +=
      "; - for standard output, where the lines for\n"
      "                         people then go to standard error\n"
      "    -n, --dry-run        Measure every file and say what would be done; write nothing\n"
      "    -h, --help           Prints this help and exits (/? too)\n"
      "    -V, --version        Prints the version and exits\n"
      "\n"
      "The targets are read as gainscout reads its own, in the ranges that loudnorm takes (I\n"
      "-70 to -5, LRA 1 to 50, TP -9 to 0). --linear-only and --keep-linear, of earlier\n"
      "releases, are gone: linear is the default, and --dynamic asks for the other mode.\n"
      "Presets:\n";
  for (const Preset& preset : presets) {
    std::string row = "    " + std::string(preset.name);
    // Pads the name to the column where the descriptions begin: "ebu-r128" with its indent is 12
    // characters and gets 5 blanks. A resize also cuts, so a name of more than 13 characters would
    // lose its end, and one of exactly 13 would touch the description.
    row.resize(17, ' ');
    // Wrapped at 92 columns, each further line under the first word.
    const std::string words = "I " + std::string(preset.i) + ", TP " + std::string(preset.tp) +
                              ": " + std::string(preset.source);
    std::size_t start = 0;
    while (start < words.size()) {
      std::size_t end = words.find(' ', start);
      // The last word has no blank after it, so it ends where the text does; the start then moves
      // past the end and the loop stops.
      if (end == std::string::npos) end = words.size();
      const std::string_view word = std::string_view(words).substr(start, end - start);
      // A row longer than 17 already holds a word. Without that test, a word too wide for a row
      // would first put out a line with nothing but the name or blanks. The 1 is the blank between
      // words: at 88 columns a word of 3 just fits, and one of 4 goes to the next line.
      if (row.size() > 17 && row.size() + 1 + word.size() > 92) {
        text += row + "\n";
        row.assign(17, ' ');
      } else if (row.size() > 17) {
        row += ' ';
      }
      row += word;
      start = end + 1;
    }
    // Puts out the row still being filled, which the loop leaves behind.
    text += row + "\n";
  }
  text +=
      "\n"
      "For each file, in this order:\n"
      "    1. One ffmpeg measures every audio track with the standard meter, ffmpeg's ebur128\n"
      "       with true peak (EBU Tech 3341 and 3342, ITU-R BS.1770-4; loudnorm's own meter\n"
      "       reads up to half a LU low), and with --dynamic also with loudnorm's analysis, in\n"
      "       the same decode. A file that cannot be measured is reported as failed with the\n"
      "       reason, and the others go on.\n"
      "    2. ffmpeg's second pass writes each audio track with one gain (ffmpeg's volume), from\n"
      "       its I to the target, lowered where its true peak would pass TP; with --dynamic, a\n"
      "       track that the peak or the range keeps from I goes through loudnorm's dynamic\n"
      "       mode with its measured values instead. The second pass keeps each track's sample "
      "rate\n"
      "       and copies every other stream where the container takes it: the video and the cover\n"
      "       art (not into WAV, AIFF or AAC files; into Ogg and Opus as their picture tag),\n"
      "       subtitles and attachments (MKV, MP4, MOV, WebM, TS). A track without a measurable\n"
      "       loudness (silence) is copied unchanged, with a warning. Each stream keeps its\n"
      "       language, title and disposition. Metadata and chapters are kept (every iTunes\n"
      "       atom of MP4 too), except the tags that the new gain makes wrong (ReplayGain, R128\n"
      "       and iTunNORM). The audio keeps its codec, its own stream's bit rate (a VBR MP3 its\n"
      "       VBR quality) and, when lossless, its bit depth. Where this ffmpeg cannot write the\n"
      "       codec into the container, the container's usual codec takes its place, at the "
      "input's\n"
      "       bit rate:\n";
  std::string row = "         ";
  for (const ContainerKind& kind : container_kinds()) {
    std::string entry(1, ' ');
    entry.append(kind.extension).append(1, ' ').append(kind.usual_codec);
    // The last entry is told by its address, so the loop has to go by reference and
    // container_kinds() has to give the same storage at each call; with a copy, the comma would
    // follow the last entry too.
    if (&kind != &container_kinds().back()) entry += ',';
    // No extra column is counted here, unlike for the presets, because each entry brings its own
    // leading blank.
    if (row.size() + entry.size() > 92) {
      text += row + "\n";
      row = "         ";
    }
    row += entry;
  }
  text += row + "\n";
  text +=
      "    3. A lossless output of a linear track lands exactly where the gain puts it, so it\n"
      "       is not measured again. A lossy or dynamic output is measured by the standard\n"
      "       meter; a track more than 0.5 LU from I or above TP (its true peak as the\n"
      "       meter shows it, in tenths) is written again with a corrected gain (at most\n"
      "       twice, the others copied from the try before), and the best try of each\n"
      "       track is kept.\n"
      "    4. ffmpeg writes hidden files beside the output, .NAME.partial.EXT (and\n"
      "       .NAME.partial-2.EXT for a further try); the one kept is renamed to the output's\n"
      "       name only when whole: an interrupted or failed run leaves no half file under the\n"
      "       output's name.\n"
      "\n"
      "Media files are those with one of these extensions, in any case:\n"
      "   ";
  // Extensions are joined on one line without a width check; only the Windows help is fitted to
  // columns, at the end.
  for (const ContainerKind& kind : container_kinds()) {
    text += ' ';
    text += kind.extension;
  }
  text += "\n";
  text +=
      windows
          ? "Other files are not touched and counted as ignored, and so are files without audio, "
            "and\n"
            "stray files under a media name that hold no media at all (a line says so); a damaged "
            "or\n"
            "empty media file fails. A folder or file that cannot be read fails with the system's\n"
            "reason, and the rest goes on. Names that begin with a dot (the .partial and .lock "
            "files\n"
            "of a run) are passed over, and so is OUTPUT when it lies inside INPUT, under any of "
            "its\n"
            "names (another drive letter, a share). Nothing is written whose path lies under "
            "INPUT\n"
            "(but not under OUTPUT): such a file fails, naming the folder.\n"
          : "Other files are not touched and counted as ignored, and so are links to nothing, "
            "FIFOs,\n"
            "files without audio, and stray files under a media name that hold no media at all "
            "(a\n"
            "line says so); a damaged or empty media file fails. A folder or file that cannot "
            "be\n"
            "read fails with the system's reason, and the rest goes on. Names that begin with a "
            "dot\n"
            "(hidden files and folders, the .partial and .lock files) are passed over, and so "
            "is\n"
            "OUTPUT when it lies inside INPUT. Symbolic links to files are followed, links to\n"
            "folders are not. Nothing is written whose path, links followed, lies under INPUT "
            "(but\n"
            "not under OUTPUT): such a file fails, naming the link or folder.\n";
  text +=
      "\n"
      "Each output written is added to a log in OUTPUT, .gainscout-folder.log: its size and\n"
      "time, its input's, and the settings that made it. An output that the log knows, from\n"
      "its input as it is now and with the same settings, is done: the file is skipped, so\n"
      "that a second run does only what the first left undone or what changed since. One made\n"
      "with other targets, mode or -a is written again, saying so with a redo: line. A file\n"
      "at an output's place that the log does not know, or that changed since it was written,\n"
      "is never replaced: that file fails, saying so, and --force replaces it (and writes\n"
      "every file again). So a run whose INPUT lies inside OUTPUT (a folder's normalized\n"
      "copies back into the folder) fails on the originals there and leaves them as they are,\n"
      "even with --force.\n"
      "Where the log is gone, an output's GAINSCOUT_FOLDER tag tells, in a container that\n"
      "takes one (not WAV, MP4, M4A or raw streams). While a file is written its run holds a\n"
      "lock beside it, so that two runs on one output each write whole files: the other skips\n"
      "it, saying which.\n"
      "\n"
      "A file is done when every track it normalized landed: within 0.5 LU of I and at\n"
      "most TP (its true peak as the meter shows it, in tenths, as a check reads it), or,\n"
      "for a linear track that its true peak holds below I, at the level the peak\n"
      "allows. A file whose track could not be brought there (a dynamic track that its\n"
      "encoder takes above TP, say) is written all the same, and counted off-target.\n"
      "\n"
      "What is printed: a line per file on standard output, with each normalized track's\n"
      "figures by the standard meter (measured, or for a lossless linear output predicted\n"
      "to the sample):\n"
      "    done: INPUT -> OUTPUT (I -16.0 LUFS, TP -1.2 dBTP)\n"
      "    done: INPUT -> OUTPUT (I -22.3 LUFS, TP -1.0 dBTP, 6.3 LU below I -16, held by its\n"
      "    true peak)\n"
      "    off-target: INPUT -> OUTPUT (I -18.4 LUFS, TP -1.0 dBTP, off I -16 and TP -1 after\n"
      "    2 corrections)\n"
      "failures and warnings on standard error, the lines of one file together; at the end\n"
      "the summary:\n"
      "    gainscout-folder: D done, O off-target, U up to date, S skipped, F failed; W warned, I "
      "ignored\n"
      "(up to date: outputs that the log knows, skipped without a line; skipped: those that\n"
      "another run writes, each with its line).\n"
      "On a terminal, a progress line shows the files done, the failures and the time left.\n"
      "\n"
      "Exit status: 0 when every file is done, skipped or ignored (an empty folder included),\n"
      "1 when any failed or standard output or the report could not be written, 3 when none\n"
      "failed but some landed off target, 2 when the command line is wrong or the run cannot\n"
      "start (this ffmpeg lacks a filter it needs, or OUTPUT cannot be written, say), ";
  // The fixed text above ends with "start (...), " so these numbers finish its list of exit
  // statuses. They differ by system because a hang-up, 129, is named only outside Windows.
  text += windows ? "130\nwhen ended by Ctrl-C or Ctrl-Break, 143 when its console is closed or "
                    "Windows shuts\n"
                    "down (every ffmpeg is ended and every partial file removed first).\n"
                  : "129,\n130 or 143 when ended by a hang-up, an interrupt (Ctrl-C) or a "
                    "termination (every\n"
                    "ffmpeg is ended and every partial file removed first).\n";
  text +=
      "\n"
      "ffmpeg is found as gainscout finds it";
  text += windows ? " (beside the program, in the\nsystem and Windows folders, then on the PATH; "
                    "never in the current folder).\n"
                  : " (on the PATH; on Windows also beside the program).\n";
  // A console window on Windows is 80 columns wide and breaks a longer line where it falls; a
  // line of all 80 moves the cursor on by itself, so that its line end leaves an empty line.
  return windows ? fit_to_columns(text, 79) : text;
}

}  // namespace gainscout
