#pragma once

#include <array>
#include <string>
#include <string_view>

namespace gainscout {

// The five measured values of the loudnorm report, as the texts the report gives.
struct Loudness {
  std::string input_i;
  std::string input_tp;
  std::string input_lra;
  std::string input_thresh;
  std::string target_offset;
  // Not a measured value: whether the report's "normalization_type" is the string "linear",
  // as written without escapes. The analysis pass says so only for an input shorter than 3 s,
  // which loudnorm normalizes with one gain in every pass.
  bool report_says_linear = false;
};

// The measured values in the order the report lists them and the second pass sets them.
enum class MeasuredValue { I, TP, LRA, Thresh, Offset };

// Where each measured value is found and how it is passed on: its key in the report, its text in
// Loudness, and the option of the second pass that takes it.
struct MeasuredField {
  MeasuredValue value;
  std::string_view report_key;
  std::string Loudness::*text;
  std::string_view option_name;
};

inline constexpr std::array<MeasuredField, 5> measured_fields{{
    {MeasuredValue::I, "input_i", &Loudness::input_i, "measured_I"},
    {MeasuredValue::TP, "input_tp", &Loudness::input_tp, "measured_TP"},
    {MeasuredValue::LRA, "input_lra", &Loudness::input_lra, "measured_LRA"},
    {MeasuredValue::Thresh, "input_thresh", &Loudness::input_thresh, "measured_thresh"},
    {MeasuredValue::Offset, "target_offset", &Loudness::target_offset, "offset"},
}};

constexpr const MeasuredField& field_of(MeasuredValue value) noexcept {
  return measured_fields[static_cast<std::size_t>(value)];
}

}  // namespace gainscout
