#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "values/target_names.hpp"

namespace gainscout {

// The name the program falls back to when argument zero names nothing usable.
inline constexpr std::string_view application_name = "gainscout";

// One of the three loudness targets, each an option with exactly one value.
struct TargetOptionDefinition {
  char short_form;                // -i
  std::string_view long_form;     // --i, without the dashes
  std::string_view value_name;    // <I>
  bool takes_hyphen_values;       // whether a pending option swallows a word like "-5" or "-h"
  std::string_view default_text;  // stands in when the option gets no value
  std::string_view help;
};

// The fixed option set, ordered by name ("I" < "LRA" < "TP"): the order of the help text, of the
// usage line and of the accepted arguments. Loudness and peak targets are negative as a rule, so
// I and TP take "-20" as a value; a loudness range never is, so after -l such a word is read as an
// argument of its own (and "-l -5" is rejected rather than silently taken).
inline constexpr std::array<TargetOptionDefinition, 3> target_options{{
    {target_names[0].short_form, target_names[0].long_form, "I", true, "-16.0",
     "Integrated loudness target. Range is -70.0 - -5.0. Default value is -16.0"},
    {target_names[1].short_form, target_names[1].long_form, "LRA", false, "6.0",
     "Loudness range target. Range is 1.0 - 20.0. Default value is 6.0"},
    {target_names[2].short_form, target_names[2].long_form, "TP", true, "-1.0",
     "Maximum true peak. Range is -9.0 - +0.0. Default value is -1.0"},
}};

inline constexpr std::string_view input_value_name = "INPUT";
inline constexpr std::string_view input_help = "Sets the input file to scan";
// The two flags every command line has besides the options; the reader acts on them at once.
struct FlagDefinition {
  char short_form;
  std::string_view long_form;
  std::string_view help;
};

inline constexpr FlagDefinition help_flag{'h', "help", "Prints help information"};
inline constexpr FlagDefinition version_flag{'V', "version", "Prints version information"};

// "--lra <LRA>": how an option is shown in the usage line and in the repeated-option error.
inline std::string shown_form(const TargetOptionDefinition& option) {
  std::string form = "--";
  form += option.long_form;
  form += " <";
  form += option.value_name;
  form += '>';
  return form;
}

}  // namespace gainscout
