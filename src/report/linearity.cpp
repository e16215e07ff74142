#include "report/linearity.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "report/loudnorm_ranges.hpp"
#include "report/second_pass.hpp"
#include "values/loudnorm_number.hpp"

namespace gainscout {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

std::size_t index(MeasuredValue value) { return static_cast<std::size_t>(value); }

// The measured values as loudnorm reads them; 0 for a text it reads no number from.
using MeasuredNumbers = std::array<double, measured_fields.size()>;

// loudnorm's init(): offset = target_i - measured_i, offset_tp = measured_tp + offset, and linear
// needs offset_tp <= target_tp, all in binary64 and in this order, with the targets in dB (it
// turns TP into a factor only later, in config_input()).
double gain_of(double i, double measured_i) { return i - measured_i; }
double peak_of(double i, double measured_i, double measured_tp) {
  return measured_tp + gain_of(i, measured_i);
}
bool peak_fits(double i, double tp, double measured_i, double measured_tp) {
  return peak_of(i, measured_i, measured_tp) <= tp;
}
bool range_fits(double lra, double measured_lra) { return measured_lra <= lra; }

// A target as the second pass gets it: format_target's text, read back as loudnorm reads it.
double as_passed(float target, std::string& text) {
  text.clear();
  format_target(target, text);
  return read_loudnorm_number(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

// A target a user can type: the value in tenths, k / 10, as a decimal.
std::string tenths_text(std::int64_t k) {
  std::string text = k < 0 ? "-" : "";
  const auto magnitude = static_cast<std::uint64_t>(k < 0 ? -k : k);
  text += std::to_string(magnitude / 10);
  text += '.';
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

// The remedy for one cause: the tenth nearest to `bound` on the side `direction` points to (-1
// for a value that must not be higher, +1 for one that must not be lower) whose target,
// converted as a real run converts it (parse_target, then format_target, then read as loudnorm
// reads it), lies within loudnorm's range and passes `fits`. The bound comes out of binary64
// arithmetic and may miss a tenth it should hit (-15.8 as -15.800000000000001), so the search
// starts one tenth on the other side and lets `fits` decide; rounding errors are far below a
// tenth, so the fourth step is never reached. Empty when the range ends first or the bound is
// not finite.
std::string remedy(double bound, int direction, OptionRange range,
                   const std::function<bool(double)>& fits) {
  if (!std::isfinite(bound) || !(std::abs(bound) < 1e14)) return {};
  const double safe_side = direction < 0 ? std::floor(bound * 10) : std::ceil(bound * 10);
  auto k = static_cast<std::int64_t>(safe_side) - direction;
  for (int step = 0; step < 4; ++step, k += direction) {
    const auto target = parse_target(tenths_text(k));
    if (!target) return {};
    std::string text;
    const double value = as_passed(target.value(), text);
    if (fits(value)) return range.holds(value) ? text : std::string();
  }
  return {};
}

LinearityCause cause_of(LinearityCauseKind kind, MeasuredValue value, const Loudness& loudness) {
  LinearityCause cause{};
  cause.kind = kind;
  cause.value = value;
  cause.text = loudness.*field_of(value).text;
  return cause;
}

// The first tier: the values that the second pass rejects. It sets the options one by one and
// stops at the first it rejects; every rejected value is named here, so that one run shows them
// all. Reads every value into `numbers` on the way.
std::vector<LinearityCause> rejected_values(const Loudness& loudness, MeasuredNumbers& numbers) {
  std::vector<LinearityCause> causes;
  for (const MeasuredField& field : measured_fields) {
    const auto number = read_loudnorm_number(loudness.*field.text);
    if (!number) {
      causes.push_back(cause_of(LinearityCauseKind::NotANumber, field.value, loudness));
      continue;
    }
    numbers[index(field.value)] = *number;
    if (!field.range.holds(*number)) {
      causes.push_back(cause_of(LinearityCauseKind::OutOfRange, field.value, loudness));
    }
  }
  // A silent input measures -inf for I and TP and inf for the offset: one cause, not three.
  if (numbers[index(MeasuredValue::I)] == -infinity) {
    std::erase_if(causes, [&](const LinearityCause& cause) {
      return cause.kind == LinearityCauseKind::OutOfRange &&
             std::isinf(numbers[index(cause.value)]);
    });
    causes.insert(causes.begin(),
                  cause_of(LinearityCauseKind::NoLoudness, MeasuredValue::I, loudness));
  }
  return causes;
}

// The second tier: init() goes linear only when none of the four measured values is at its
// default.
std::vector<LinearityCause> unmeasured_values(const Loudness& loudness,
                                              const MeasuredNumbers& numbers) {
  std::vector<LinearityCause> causes;
  for (const MeasuredField& field : measured_fields) {
    if (field.not_given && numbers[index(field.value)] == *field.not_given) {
      causes.push_back(cause_of(LinearityCauseKind::NotMeasured, field.value, loudness));
    }
  }
  return causes;
}

// The third tier: the targets that the measured values exceed.
std::vector<LinearityCause> exceeded_targets(const Targets& targets, const Loudness& loudness,
                                             const MeasuredNumbers& numbers) {
  std::string i_text, lra_text, tp_text;
  const double target_i = as_passed(targets.i, i_text);
  const double target_lra = as_passed(targets.lra, lra_text);
  const double target_tp = as_passed(targets.tp, tp_text);
  const double measured_i = numbers[index(MeasuredValue::I)];
  const double measured_tp = numbers[index(MeasuredValue::TP)];
  const double measured_lra = numbers[index(MeasuredValue::LRA)];

  std::vector<LinearityCause> causes;
  if (!peak_fits(target_i, target_tp, measured_i, measured_tp)) {
    const double peak = peak_of(target_i, measured_i, measured_tp);
    // The peak moves with I one for one: the highest I that fits is TP - measured_TP +
    // measured_I; or TP rises to the peak.
    LinearityCause cause = cause_of(LinearityCauseKind::PeakAboveTp, MeasuredValue::TP, loudness);
    cause.target = tp_text;
    cause.gain = gain_of(target_i, measured_i);
    cause.peak = peak;
    cause.i_remedy = remedy(target_tp - measured_tp + measured_i, -1, i_range, [&](double value) {
      return peak_fits(value, target_tp, measured_i, measured_tp);
    });
    cause.tp_remedy = remedy(peak, +1, tp_range, [&](double value) {
      return peak_fits(target_i, value, measured_i, measured_tp);
    });
    causes.push_back(std::move(cause));
  }
  if (!range_fits(target_lra, measured_lra)) {
    LinearityCause cause =
        cause_of(LinearityCauseKind::RangeAboveLra, MeasuredValue::LRA, loudness);
    cause.target = lra_text;
    cause.lra_remedy = remedy(measured_lra, +1, lra_range,
                              [&](double value) { return range_fits(value, measured_lra); });
    causes.push_back(std::move(cause));
  }
  return causes;
}

// A short input, which loudnorm gives one gain: where the peak would pass TP, that gain misses
// I. Seen on inputs of 0.5 to 2.9 s: a 2.5 s input at -30.90 LUFS and -4.52 dBTP for I -16 and
// TP -1 comes out at -27.4 LUFS with ffmpeg 7.1 and 9 (the gain stops at TP), -30.6 with 4.1
// and -41.4 with 5.1, where the same input at 3 s and more goes dynamic and lands near I;
// inputs whose peak fits land at I with every version.
std::vector<LinearityCause> short_input_peak(const Targets& targets, const Loudness& loudness,
                                             const MeasuredNumbers& numbers) {
  std::string i_text, tp_text;
  const double target_i = as_passed(targets.i, i_text);
  const double target_tp = as_passed(targets.tp, tp_text);
  const double measured_i = numbers[index(MeasuredValue::I)];
  const double measured_tp = numbers[index(MeasuredValue::TP)];
  if (peak_fits(target_i, target_tp, measured_i, measured_tp)) return {};
  LinearityCause cause =
      cause_of(LinearityCauseKind::ShortPeakAboveTp, MeasuredValue::TP, loudness);
  cause.target = tp_text;
  cause.gain = gain_of(target_i, measured_i);
  cause.peak = peak_of(target_i, measured_i, measured_tp);
  cause.volume_gain = rounded_gain(target_tp - measured_tp);
  cause.volume_level = measured_i + cause.volume_gain;
  return {std::move(cause)};
}

}  // namespace

std::vector<LinearityCause> predict_linearity(const Targets& targets, const Loudness& loudness) {
  MeasuredNumbers numbers{};
  std::vector<LinearityCause> causes = rejected_values(loudness, numbers);
  if (!causes.empty()) return causes;
  if (loudness.report_says_linear) return short_input_peak(targets, loudness, numbers);
  causes = unmeasured_values(loudness, numbers);
  if (!causes.empty()) return causes;
  return exceeded_targets(targets, loudness, numbers);
}

}  // namespace gainscout
