/*
 * Turns the words of a command line into a request, a help or version answer, or an error, and
 * holds the help text that describes them. Reading goes in two stages: the word loop sorts words
 * into names, flags and value texts in a Reading, then complete() checks the number of names and
 * converts the texts. Splitting it so lets a preset and the options that override it come in
 * either order. The table of valued options drives the matching, and the preset table serves both
 * the conversion and the help. The first fault found ends the reading, so one error is reported at
 * a time.
 */
#include "folder/folder_command_line.hpp"

#include <array>
#include <charconv>
#include <optional>

#include "folder/output_encoding.hpp"
#include "report/failure_note.hpp"
#include "text/quoted_text.hpp"
#include "values/target_names.hpp"

namespace gainscout {
namespace {

constexpr std::string_view program = "gainscout-folder";

// The targets are kept as texts because they pass through the same conversion as typed ones. A new
// row shows up in the help by itself, but the message in complete() that lists the accepted names
// is written by hand and has to be extended with it.
constexpr std::array<Preset, 4> presets{{
    {"ebu-r128", "-23", "-1", "EBU R 128, broadcast in Europe"},
    {"atsc-a85", "-24", "-2", "ATSC A/85, broadcast in North America"},
    {"podcast", "-16", "-1", "Apple's podcast requirements"},
    {"streaming", "-14", "-1", "the level the large music and video services normalize to"},
}};

// The options that take a value, by their two spellings.
enum class Valued { I, Lra, Tp, Preset, Jobs, Audio, Report };
// One row of the table that the word loop searches; `which` is also the index of the option's slot
// in Reading::values.
struct ValuedOption {
  Valued which;
  char short_form;
  std::string_view long_form;
};
// The number of rows also sizes Reading::values, which is indexed by Valued, so each enumerator
// needs a row here or its slot would lie past the end. The first three take their spellings from
// target_names, whose order is I, LRA, TP.
constexpr std::array<ValuedOption, 7> valued_options{{
    {Valued::I, target_names[0].short_form, target_names[0].long_form},
    {Valued::Lra, target_names[1].short_form, target_names[1].long_form},
    {Valued::Tp, target_names[2].short_form, target_names[2].long_form},
    {Valued::Preset, 'p', "preset"},
    {Valued::Jobs, 'j', "jobs"},
    {Valued::Audio, 'a', "audio"},
    {Valued::Report, '\0', "report"},  // no short form
}};

// What has been read so far: the values as texts, converted once the whole line is read.
struct Reading {
  // An empty optional means the option was not given, which differs from one given with an empty
  // text: "--report=" fills its slot with "" and is refused later.
  std::optional<std::string> values[valued_options.size()];
  std::vector<std::string> names;
  bool linear_only = false;
  bool dry_run = false;
  bool check = true;
  bool keep_linear = false;
};

FolderCommandLineError error(std::string message, std::string notes = {}) {
  return FolderCommandLineError{std::move(message), std::move(notes)};
}

// Names an option by its spellings and not by what was typed, since the two uses of a repeated
// option may be spelled differently. An option without a short form gets its long one alone.
std::string option_name(const ValuedOption& option) {
  if (option.short_form == '\0') return "--" + std::string(option.long_form);
  return option_spellings(option.short_form, option.long_form);
}

// A target text as gainscout converts it, with the note gainscout gives for one that is not a
// number.
std::optional<FolderCommandLineError> convert(const TargetName& target, std::string_view text,
                                              float& value) {
  auto converted = parse_target(text);
  if (converted) {
    value = converted.value();
    return std::nullopt;
  }
  // `value` is untouched on this path; the caller gives up the whole request, so a half-filled
  // Targets never gets out.
  return error(target.spellings() + " takes a number, not " + quoted(text),
               target_note(target, text));
}

// Accepts only a text that is a whole decimal number in range. from_chars stops at the first
// character it cannot use, so "4x" parses as 4 and is caught by comparing `end` with the end of
// the text; an empty text or a number too large for size_t comes back as a failure. Leading zeros
// pass: "08" is 8.
std::optional<std::size_t> read_jobs(std::string_view text) {
  std::size_t jobs = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (failure != std::errc() || end != text.data() + text.size() || text.starts_with("+")) {
    return std::nullopt;
  }
  if (jobs < 1 || jobs > 9999) return std::nullopt;
  return jobs;
}

// Builds the request in a fixed order of checks: names, preset, targets, report, tracks, jobs.
// With several faults on the line, this order and not the order of the words decides which one is
// told. The names are moved out of `reading`, so it can be completed only once.
FolderCommandLine complete(Reading& reading) {
  if (reading.names.size() != 2) {
    return error("give an input and an output (got " + std::to_string(reading.names.size()) +
                 " names)");
  }
  FolderRequest request;
  request.input = std::move(reading.names[0]);
  request.output = std::move(reading.names[1]);
  request.linear_only = reading.linear_only;
  request.dry_run = reading.dry_run;
  request.check = reading.check;
  request.keep_linear = reading.keep_linear;
  std::string i = "-16.0", lra = "6.0", tp = "-1.0";
  if (const auto& name = reading.values[static_cast<std::size_t>(Valued::Preset)]) {
    const Preset* found = nullptr;
    for (const Preset& preset : presets) {
      // The match is exact, case included: "Podcast" is refused.
      if (preset.name == *name) found = &preset;
    }
    if (found == nullptr) {
      return error("-p (--preset) takes ebu-r128, atsc-a85, podcast or streaming, not " +
                   quoted(*name));
    }
    // These assignments have to come before the three option lookups below, or the preset would
    // overwrite what was given beside it.
    i = found->i;
    tp = found->tp;
  }
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::I)]) i = *value;
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Lra)]) lra = *value;
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Tp)]) tp = *value;
  // In gainscout's order, so that the first target that is not a number is the one named.
  const std::string* texts[] = {&i, &lra, &tp};
  // Position `at` pairs a text with its row of target_names, and the row's member pointer picks
  // the field of Targets to fill. If the two orders differed, a value would land in another target
  // without an error.
  for (std::size_t at = 0; at < target_names.size(); ++at) {
    auto failed = convert(target_names[at], *texts[at], request.targets.*target_names[at].value);
    if (failed) return *failed;
  }
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Report)]) {
    // Only "--report=" or an empty next word gets here with an empty text; "-" is kept as it is
    // and given its meaning by whoever runs the request.
    if (value->empty()) return error("--report takes a file's name, or - for standard output");
    request.report = *value;
  }
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Audio)]) {
    std::string_view rest = *value;
    // Takes one choice per round, up to the next comma. For "0,eng" the first round takes "0" and
    // drops two characters, the second takes "eng", which is all that is left, and stops. An empty
    // choice is neither number nor language, so "", "0,", ",0" and "0,,2" are all refused.
    for (;;) {
      const std::string_view choice = rest.substr(0, rest.find(','));
      const bool number =
          !choice.empty() && choice.find_first_not_of("0123456789") == std::string_view::npos;
      // A language is one to eight lowercase ASCII letters, so "ENG" and "en-us" are refused.
      // Whether a file has such a track is not known here.
      const bool language =
          !choice.empty() && choice.size() <= 8 &&
          choice.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
      if (!number && !language) {
        return error("-a (--audio) takes track numbers or languages such as 0,2 or eng, not " +
                     quoted(*value));
      }
      request.audio.emplace_back(choice);
      // The choice is as long as the rest only when no comma follows. Leaving here also keeps the
      // removal below within bounds, as it counts one character for the comma.
      if (choice.size() == rest.size()) break;
      rest.remove_prefix(choice.size() + 1);
    }
  }
  // Without -j the request keeps its 0, which stands for the number of processors; a typed 0 is
  // refused by read_jobs and never takes on that meaning.
  if (const auto& value = reading.values[static_cast<std::size_t>(Valued::Jobs)]) {
    const std::optional<std::size_t> jobs = read_jobs(*value);
    if (!jobs) return error("-j takes a number of files from 1 to 9999, not " + shown_name(*value));
    request.jobs = *jobs;
  }
  return request;
}

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run.
std::span<const Preset> folder_presets() noexcept { return presets; }

std::string_view folder_usage_line() noexcept {
  return "usage: gainscout-folder [OPTIONS] INPUT OUTPUT";
}

FolderCommandLine read_folder_command_line(std::span<const ArgumentWord> words) {
  Reading reading;
  // A word that is not Unicode cannot be a name of ours to give ffmpeg, nor shown.
  for (std::size_t at = 1; at < words.size(); ++at) {
    // The whole line is checked before any word is read, because the loop below dereferences
    // words, the value after an option included, without asking again. So a bad word is an error
    // even when --help stands before it.
    if (!words[at]) return error("an argument is not valid Unicode text");
  }
  bool options_ended = false;
  for (std::size_t at = 1; at < words.size(); ++at) {
    const std::string& word = *words[at];
    // A lone "-" is a name, and so is an empty word. After "--" every word is one, a second "--"
    // included, which is how a name that begins with a dash can be given.
    if (options_ended || word == "-" || !word.starts_with("-")) {
      reading.names.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    // Returning here skips complete(), so help needs no names. It is seen only where an option may
    // stand: in "-p --help" the word is the preset's value.
    if (word == "-h" || word == "--help") return FolderHelp{};
    if (word == "-V" || word == "--version") return FolderVersion{};
    // Flags are compared as whole words and may be repeated without effect. Short ones cannot be
    // joined: "-nV" matches none of them, goes on to the table below and is refused as unknown.
    if (word == "--linear-only") {
      reading.linear_only = true;
      continue;
    }
    if (word == "-n" || word == "--dry-run") {
      reading.dry_run = true;
      continue;
    }
    if (word == "--keep-linear") {
      reading.keep_linear = true;
      continue;
    }
    if (word == "--no-check") {
      reading.check = false;
      continue;
    }
    const ValuedOption* option = nullptr;
    std::optional<std::string> value;
    // What follows the dashes: "j4" for "-j4", "jobs=4" for "--jobs=4". It is never empty, as "-"
    // and "--" were dealt with above, and the use of front() below depends on that.
    const std::string_view rest = std::string_view(word).substr(word.starts_with("--") ? 2 : 1);
    for (const ValuedOption& candidate : valued_options) {
      if (word.starts_with("--")) {
        const std::string_view name = rest.substr(0, rest.find('='));
        // The long name has to match in full, so "--job" does not stand for "--jobs".
        if (name != candidate.long_form) continue;
        // The name is shorter than the rest only when there is an "=". "--jobs=4" gives "4" and
        // "--jobs=" gives an empty value; "--jobs" leaves `value` unset, so that the next word is
        // taken.
        if (name.size() < rest.size()) value = std::string(rest.substr(name.size() + 1));
      } else {
        if (candidate.short_form == '\0' || rest.front() != candidate.short_form) continue;
        std::string_view attached = rest.substr(1);
        // One "=" is dropped, so "-j=4" and "-j4" both give "4", and "-i-23" gives "-23".
        if (attached.starts_with("=")) attached.remove_prefix(1);
        // The test is on the rest and not on `attached`: "-j=" has a value, an empty one, and must
        // not swallow the next word.
        if (rest.size() > 1) value = std::string(attached);
      }
      option = &candidate;
      break;
    }
    if (option == nullptr) {
      // Only the option's part of the word is named: "--foo=bar" is reported as "--foo" and "-x9"
      // as "-x".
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
                                              : " takes a number"));
      }
      // Moving `at` on keeps the value from being read again as a word of its own. It is taken
      // even when it begins with a dash, as negative targets do.
      value = *words[++at];
    }
    auto& slot = reading.values[static_cast<std::size_t>(option->which)];
    // Both spellings share one slot, so "-j 2 --jobs=3" is refused too, instead of one value
    // silently winning.
    if (slot) return error(option_name(*option) + " is given more than once");
    slot = std::move(value);
  }
  return complete(reading);
}

std::string render_folder_version() {
  std::string line(program);
  // The version is joined to the texts around it as adjacent literals, so GAINSCOUT_VERSION has to
  // expand to a string literal.
  line += " " GAINSCOUT_VERSION "\n";
  return line;
}

// Only the presets, the usual codecs and the extensions are filled in from tables. Defaults,
// limits and tolerances are plain text here and have to be kept in step with the code by hand.
std::string render_folder_help() {
  std::string text(folder_usage_line());
  text +=
      "\n\n"
      "Normalizes every media file under the folder INPUT, subfolders included, into the same\n"
      "relative path under the folder OUTPUT, with the same extension: a.wav becomes\n"
      "OUTPUT/a.wav, sub/b.mp3 becomes OUTPUT/sub/b.mp3. INPUT may also be one file; OUTPUT is\n"
      "then the output file. Nothing under INPUT is ever written.\n"
      "\n"
      "OPTIONS:\n"
      "    -i, --i I            Integrated loudness target in LUFS [default: -16]\n"
      "    -l, --lra LRA        Loudness range target in LU [default: 6]\n"
      "    -t, --tp TP          Maximum true peak in dBTP [default: -1]\n"
      "    -p, --preset NAME    The targets I and TP of a preset (below); -i and -t given beside\n"
      "                         it win\n"
      "    -a, --audio LIST     The audio tracks to normalize, by number among a file's audio\n"
      "                         tracks (0,2) or by language (eng); the others are copied\n"
      "                         unchanged [default: every track]\n"
      "    -j, --jobs N         Files done at the same time, 1 to 9999 [default: the number of\n"
      "                         processors]\n"
      "    --linear-only        Leave alone a track that loudnorm would normalize dynamically:\n"
      "                         it is copied unchanged, and a file with no other track is\n"
      "                         reported, not written\n"
      "    --keep-linear        Keep a track linear that loudnorm would normalize dynamically:\n"
      "                         a lower I where the true peak is in the way, a higher LRA\n"
      "                         where the range is, or else one gain by the volume filter;\n"
      "                         the done line says where it landed\n"
      "    --no-check           Do not measure what was written (one ffmpeg fewer a file): by\n"
      "                         default each output track is measured, and the second pass\n"
      "                         redone, at most twice, with corrected targets for a track\n"
      "                         more than 0.5 LU from I or 0.1 dB above TP\n"
      "    --report FILE        Write a JSON Lines report, one object a file (schema 1, in the\n"
      "                         manual page); - for standard output, where the lines for\n"
      "                         people then go to standard error\n"
      "    -n, --dry-run        Measure every file and say what would be done; write nothing\n"
      "    -h, --help           Prints this help and exits\n"
      "    -V, --version        Prints the version and exits\n"
      "\n"
      "The targets are read as gainscout reads its own. Presets:\n";
  for (const Preset& preset : presets) {
    std::string row = "    " + std::string(preset.name);
    // Pads the name to a column: "    ebu-r128" has 12 characters and gets 5 spaces. A preset name
    // longer than 12 would lose the gap, and one longer than 13 would be cut.
    row.resize(17, ' ');
    row += "I " + std::string(preset.i) + ", TP " + std::string(preset.tp) + ": " +
           std::string(preset.source) + "\n";
    text += row;
  }
  text +=
      "\n"
      "For each file, in this order:\n"
      "    1. One ffmpeg measures every audio track, each as gainscout measures a file;\n"
      "       gainscout's warnings are shown, naming the file and, of several, the track. A\n"
      "       file that cannot be measured is reported as failed with the reason, and the\n"
      "       others go on.\n"
      "    2. ffmpeg's second pass applies loudnorm to each audio track with its own measured\n"
      "       values, at its sample rate, and copies every other stream where the container\n"
      "       takes it: the video and the cover art (not into WAV, AIFF, Ogg, Opus or AAC\n"
      "       files), subtitles and attachments (MKV, MP4, MOV, WebM, TS). A track without a\n"
      "       measurable loudness (silence) is copied unchanged, with a warning. Each track\n"
      "       keeps its language, title and disposition. Metadata and chapters are kept,\n"
      "       except the tags that the new gain makes wrong\n"
      "       (ReplayGain, R128 and iTunNORM). The audio keeps its codec, its bit rate (never\n"
      "       lower) and, when lossless, its bit depth. Where this ffmpeg cannot write the\n"
      "       codec into the container, the container's usual codec takes its place, at the\n"
      "       input's bit rate:\n";
  std::string row = "         ";
  for (const ContainerKind& kind : container_kinds()) {
    std::string entry(1, ' ');
    entry.append(kind.extension).append(1, ' ').append(kind.usual_codec);
    // The last entry is recognized by its address, which relies on container_kinds() referring to
    // the same elements at each call. The comma is added before the width is tested, so it counts
    // towards the 92.
    if (&kind != &container_kinds().back()) entry += ',';
    if (row.size() + entry.size() > 92) {
      text += row + "\n";
      row = "         ";
    }
    row += entry;
  }
  // The loop writes a row out only when the next entry does not fit, so the last row is still
  // pending here.
  text += row + "\n";
  text +=
      "    3. ffmpeg writes a hidden file beside the output, .NAME.partial.EXT, which is renamed\n"
      "       to the output's name only when the second pass succeeded: an interrupted or failed\n"
      "       run leaves no half file under the output's name.\n"
      "\n"
      "Media files are those with one of these extensions, in any case:\n"
      "   ";
  for (const ContainerKind& kind : container_kinds()) {
    text += ' ';
    text += kind.extension;
  }
  text +=
      "\n"
      "Other files are not touched and counted as ignored. Names that begin with a dot (hidden\n"
      "files and folders, the .partial files) are passed over, and so is OUTPUT when it lies\n"
      "inside INPUT. Symbolic links to files are followed, links to folders are not.\n"
      "\n"
      "An output that exists and is newer than its input counts as done: the file is skipped,\n"
      "so that a second run does only what the first left undone or what changed since.\n"
      "\n"
      "What is printed: a line per file done (\"done: INPUT -> OUTPUT (I -16.0 LUFS, TP -1.2\n"
      "dBTP)\", the output's figures as the check measured them) or left alone on\n"
      "standard output, failures and warnings on standard error, the lines of one file\n"
      "together; at the end the summary:\n"
      "    gainscout-folder: D done, S skipped, L left alone, F failed; W warned, I ignored\n"
      "On a terminal, a progress line shows the files done, the failures and the time left.\n"
      "\n"
      "Exit status: 0 when no file failed (an empty folder included), 1 when any failed, 2\n"
      "when the command line is wrong or the run cannot start, 130 or 143 when interrupted\n"
      "(every ffmpeg is ended and every partial file removed first).\n"
      "\n"
      "ffmpeg is found as gainscout finds it (on the PATH; on Windows also beside the program).\n";
  return text;
}

}  // namespace gainscout
