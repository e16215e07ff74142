#include "cli/command_line.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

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

// An option that has been met: how often, and its value once it has one. An option takes one
// value, so a second occurrence is reported at completion and its value never matters.
struct OptionRecord {
  std::size_t occurrences = 0;
  std::optional<std::string> value;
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
        take_value(*pending_, word);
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

    if (name == help_flag.long_form) return HelpRequested{invocation_};
    if (name == version_flag.long_form) return VersionRequested{invocation_};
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
    if (rest[0] == help_flag.short_form) return HelpRequested{invocation_};
    if (rest[0] == version_flag.short_form) return VersionRequested{invocation_};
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
    if (attached) {
      take_value(option, *attached);
      pending_.reset();
    } else {
      pending_ = option;
    }
  }

  void take_value(std::size_t option, std::string_view value) {
    if (!records_[option].value) records_[option].value.emplace(value);
  }

  RecordedOptions recorded() const {
    RecordedOptions recorded{};
    for (std::size_t option = 0; option < target_options.size(); ++option) {
      recorded[option] = records_[option].occurrences > 0;
    }
    return recorded;
  }

  CommandLineOutcome unexpected(std::string_view shown) const {
    std::string own_text = "Found argument '";
    own_text += shown;
    own_text += "' which wasn't expected, or isn't valid in this context";
    return CommandLineRejected{error_message(own_text, render_usage(invocation_, recorded()))};
  }

  CommandLineOutcome complete() {
    // An option given without a value (last word, or followed by another argument or "--")
    // runs with its default, like one never given.
    for (std::size_t option = 0; option < target_options.size(); ++option) {
      if (!records_[option].value)
        records_[option].value.emplace(target_options[option].default_text);
    }
    // Every option now has its record: the completion errors show the full error form.
    const std::string usage = render_usage(invocation_, RecordedOptions{true, true, true});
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
    return AcceptedArguments{std::move(*input_), std::move(*records_[0].value),
                             std::move(*records_[1].value), std::move(*records_[2].value)};
  }

  std::string invocation_;
  std::array<OptionRecord, target_options.size()> records_;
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

CommandLineOutcome read_command_line(std::span<const ArgumentWord> words) {
  std::string invocation = invocation_name(words);
  return Reading(std::move(invocation)).read(words);
}

}  // namespace gainscout
