#pragma once

#include <array>
#include <optional>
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

// The range of one of loudnorm's options, as its option table gives it in ffmpeg 5.1 and 7.1.
struct OptionRange {
  double min;
  double max;

  // The option parser rejects a value outside its range with `max < v || min > v`: -0 is within
  // [-99, 0], and NaN never gets that far.
  constexpr bool holds(double value) const noexcept { return !(max < value || min > value); }
};

// Where each measured value is found and how it is passed on: its key in the report, its text in
// Loudness, the option of the second pass that takes it, the range that option takes, and the
// option's default, which loudnorm's init() takes for "not given" (offset has none: init() does
// not look at it, a linear pass replaces it by its own gain).
struct MeasuredField {
  MeasuredValue value;
  std::string_view report_key;
  std::string Loudness::*text;
  std::string_view option_name;
  OptionRange range;
  std::optional<double> not_given;
};

inline constexpr std::array<MeasuredField, 5> measured_fields{{
    {MeasuredValue::I, "input_i", &Loudness::input_i, "measured_I", {-99, 0}, 0},
    {MeasuredValue::TP, "input_tp", &Loudness::input_tp, "measured_TP", {-99, 99}, 99},
    {MeasuredValue::LRA, "input_lra", &Loudness::input_lra, "measured_LRA", {0, 99}, 0},
    {MeasuredValue::Thresh,
     "input_thresh",
     &Loudness::input_thresh,
     "measured_thresh",
     {-99, 0},
     -70},
    {MeasuredValue::Offset,
     "target_offset",
     &Loudness::target_offset,
     "offset",
     {-99, 99},
     std::nullopt},
}};

// The table lists the values in their enum's order, which field_of relies on.
constexpr const MeasuredField& field_of(MeasuredValue value) noexcept {
  return measured_fields[static_cast<std::size_t>(value)];
}
static_assert([] {
  for (std::size_t at = 0; at < measured_fields.size(); ++at) {
    if (static_cast<std::size_t>(measured_fields[at].value) != at) return false;
  }
  return true;
}());

}  // namespace gainscout
