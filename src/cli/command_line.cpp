#include "cli/command_line.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "cli/help.hpp"
#include "fatal_error.hpp"
#include "standard_streams.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_drive(std::string_view text) {
  return text.size() == 2 && is_ascii_letter(text[0]) && text[1] == ':';
}

// The bytes of the first character of a word that is valid UTF-8, so that "-é" is rejected as
// "-é" and not as half a character.
std::string_view first_character(std::string_view text) {
  std::size_t end = 0;
  decode_next_character(text, end);
  return text.substr(0, end);
}

std::string_view without_leading(std::string_view text, char c) {
  text.remove_prefix(std::min(text.find_first_not_of(c), text.size()));
  return text;
}

std::string error_message(std::string_view own_text, std::string_view usage) {
  std::string message = "error: ";
  message += own_text;
  message += "\n\nUSAGE:\n    ";
  message += usage;
  message += "\n\nFor more information try --help\n";
  return message;
}

struct OptionRecord {
  std::size_t occurrences = 0;
  std::vector<std::string> values;
};

// The state of one reading of the words, from the first word after argument zero to an outcome.
class Reading {
 public:
  explicit Reading(std::string invocation) : invocation_(std::move(invocation)) {}

  CommandLineOutcome read(std::span<const ArgumentWord> words) {
    for (std::size_t index = 1; index < words.size(); ++index) {
      if (!words[index]) return InvalidUnicodeWord{};
      const std::string& word = *words[index];

      const bool pending_swallows_anything =
          pending_ && target_options[*pending_].takes_hyphen_values;
      const bool new_argument = !pending_swallows_anything && word.size() > 1 && word[0] == '-';

      if (new_argument && word == "--" && !only_positionals_) {
        // The pending option, if any, stays without a value and later gets its default.
        only_positionals_ = true;
        pending_.reset();
        continue;
      }
      std::optional<CommandLineOutcome> outcome;
      if (only_positionals_) {
        outcome = take_positional(word);
      } else if (new_argument && word[1] == '-') {
        outcome = take_long_form(word);
        // An unknown name is reported only once every later word has passed the Unicode test:
        // the invalid word is the graver fault and must not hide behind a typo.
        if (outcome && std::holds_alternative<CommandLineRejected>(*outcome)) {
          for (std::size_t later = index + 1; later < words.size(); ++later) {
            if (!words[later]) return InvalidUnicodeWord{};
          }
        }
      } else if (new_argument) {
        outcome = take_short_form(word);
      } else if (pending_) {
        records_[*pending_].values.push_back(word);
        pending_.reset();
      } else {
        outcome = take_positional(word);
      }
      if (outcome) return std::move(*outcome);
    }
    return complete();
  }

 private:
  std::optional<CommandLineOutcome> take_long_form(std::string_view word) {
    // "---lra" is read as "--lra", and "--i==-20" gives -20.
    const std::string_view rest = without_leading(word, '-');
    const std::size_t equals = rest.find('=');
    const std::string_view name = rest.substr(0, equals);
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = without_leading(rest.substr(equals + 1), '=');

    if (name == help_flag.long_form) return HelpRequested{};
    if (name == version_flag.long_form) return VersionRequested{};
    for (std::size_t option = 0; option < target_options.size(); ++option) {
      if (name != target_options[option].long_form) continue;
      met(option, attached);
      return std::nullopt;
    }
    std::string shown = "--";
    shown += name;
    return unexpected(shown);
  }

  std::optional<CommandLineOutcome> take_short_form(std::string_view word) {
    const std::string_view rest = word.substr(1);
    // Only the first character can matter: help and version act at once, an option takes the
    // rest of the word as its value, anything else is rejected.
    if (rest[0] == help_flag.short_form) return HelpRequested{};
    if (rest[0] == version_flag.short_form) return VersionRequested{};
    for (std::size_t option = 0; option < target_options.size(); ++option) {
      if (rest[0] != target_options[option].short_form) continue;
      std::optional<std::string_view> attached;
      if (rest.size() > 1) attached = without_leading(rest.substr(1), '=');
      met(option, attached);
      return std::nullopt;
    }
    std::string shown = "-";
    shown += first_character(rest);
    return unexpected(shown);
  }

  std::optional<CommandLineOutcome> take_positional(const std::string& word) {
    if (input_) return unexpected(word);
    input_ = word;
    return std::nullopt;
  }

  void met(std::size_t option, std::optional<std::string_view> attached) {
    ++records_[option].occurrences;
    recorded_[option] = true;
    if (attached) {
      records_[option].values.emplace_back(*attached);
      pending_.reset();
    } else {
      pending_ = option;
    }
  }

  CommandLineOutcome unexpected(std::string_view shown) const {
    std::string own_text = "Found argument '";
    own_text += shown;
    own_text += "' which wasn't expected, or isn't valid in this context";
    return CommandLineRejected{error_message(own_text, render_usage(invocation_, recorded_))};
  }

  CommandLineOutcome complete() {
    // An option given without a value (last word, or followed by another argument or "--")
    // runs with its default, like one never given.
    for (std::size_t option = 0; option < target_options.size(); ++option) {
      if (records_[option].values.empty()) {
        records_[option].values.emplace_back(target_options[option].default_text);
      }
      recorded_[option] = true;
    }
    const std::string usage = render_usage(invocation_, recorded_);
    if (!input_) {
      return CommandLineRejected{
          error_message("The following required arguments were not provided:\n    <INPUT>", usage)};
    }
    for (std::size_t option = 0; option < target_options.size(); ++option) {
      if (records_[option].occurrences <= 1) continue;
      std::string own_text = "The argument '";
      own_text += shown_form(target_options[option]);
      own_text += "' was provided more than once, but cannot be used multiple times";
      return CommandLineRejected{error_message(own_text, usage)};
    }
    return AcceptedArguments{std::move(*input_), std::move(records_[0].values[0]),
                             std::move(records_[1].values[0]), std::move(records_[2].values[0])};
  }

  std::string invocation_;
  std::array<OptionRecord, target_options.size()> records_;
  RecordedOptions recorded_{};
  std::optional<std::size_t> pending_;
  bool only_positionals_ = false;
  std::optional<std::string> input_;
};

}  // namespace

std::string invocation_name(std::span<const ArgumentWord> words) {
  const std::string fallback(application_name);
  if (words.empty() || !words[0]) return fallback;
  std::string_view path = *words[0];
  // "C:gainscout.exe" names gainscout.exe in drive C's current directory.
  if (path.size() > 2 && is_drive(path.substr(0, 2)) && !is_separator(path[2])) {
    path.remove_prefix(2);
  }
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  const std::size_t separator = path.find_last_of("/\\");
  const std::string_view component =
      separator == std::string_view::npos ? path : path.substr(separator + 1);
  if (component.empty() || component == "." || component == ".." || is_drive(component)) {
    return fallback;
  }
  return std::string(component);
}

std::string render_usage(std::string_view invocation_name, const RecordedOptions& recorded) {
  std::string usage(invocation_name);
  bool any = false;
  for (bool option_recorded : recorded) any = any || option_recorded;
  if (!any) {
    usage += " [OPTIONS] <INPUT>";
    return usage;
  }
  usage += " <INPUT>";
  for (std::size_t option = 0; option < target_options.size(); ++option) {
    if (!recorded[option]) continue;
    usage += ' ';
    usage += shown_form(target_options[option]);
  }
  return usage;
}

CommandLineOutcome interpret_command_line(std::span<const ArgumentWord> words) {
  return Reading(invocation_name(words)).read(words);
}

AcceptedArguments read_command_line(std::span<const ArgumentWord> words) {
  CommandLineOutcome outcome = interpret_command_line(words);
  if (auto* accepted = std::get_if<AcceptedArguments>(&outcome)) return std::move(*accepted);
  if (std::holds_alternative<HelpRequested>(outcome)) show_help(invocation_name(words));
  if (std::holds_alternative<VersionRequested>(outcome)) show_version(invocation_name(words));
  if (auto* rejected = std::get_if<CommandLineRejected>(&outcome)) {
    write_standard_error(rejected->message);
    throw ProcessExit{1};
  }
  throw FatalError::plain("unexpected invalid UTF-8 code point");
}

}  // namespace gainscout
