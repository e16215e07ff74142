#pragma once

#include <array>
#include <string>
#include <string_view>

#include "values/target_value.hpp"

namespace gainscout {

// "-t (--tp)": an option's two spellings, as the notes name it.
inline std::string option_spellings(char short_form, std::string_view long_form) {
  std::string text = "-";
  text += short_form;
  text += " (--";
  text += long_form;
  text += ')';
  return text;
}

// What each target is called where it is named: its value in Targets, its option on the command
// line, and loudnorm's name of it in the first pass (and in ffmpeg's "out of range" line) and in
// the second-pass option string. In the order I, LRA, TP: the order of the help, the conversion
// and both passes.
struct TargetName {
  float Targets::*value;
  std::string_view display;                // "TP"
  char short_form;                         // -t
  std::string_view long_form;              // --tp, without the dashes
  std::string_view first_pass_parameter;   // "tp": loudnorm's option, as the first pass sets it
  std::string_view second_pass_parameter;  // "TP"
  std::string_view examples;               // "-1 or -2.5": values a user may mean, for notes

  std::string spellings() const { return option_spellings(short_form, long_form); }
};

inline constexpr std::array<TargetName, 3> target_names{{
    {&Targets::i, "I", 'i', "i", "I", "I", "-16 or -23.5"},
    {&Targets::lra, "LRA", 'l', "lra", "LRA", "LRA", "7 or 11"},
    // loudnorm's option is "tp"; only the second-pass string writes it "TP", as loudnorm's
    // summary does.
    {&Targets::tp, "TP", 't', "tp", "tp", "TP", "-1 or -2.5"},
}};

}  // namespace gainscout
