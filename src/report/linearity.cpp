#include "report/linearity.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <system_error>
#include <utility>

#include "text/quoted_text.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// isspace in the C locale, which is what ffmpeg's expression parser drops.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// For a decimal that from_chars found beyond binary64: whether it is too large rather than too
// small, from the power of ten of its first non-zero digit. strtod gives infinity for the one
// and zero for the other, and ffmpeg takes what strtod gives.
bool is_too_large(std::string_view number) {
  std::int64_t lead = 0;  // the power of ten of the first non-zero digit, plus one
  bool found = false;
  bool after_point = false;
  std::size_t k = 0;
  for (; k < number.size() && number[k] != 'e' && number[k] != 'E'; ++k) {
    if (number[k] == '.') {
      after_point = true;
    } else if (!found && number[k] == '0') {
      if (after_point) --lead;
    } else {
      found = true;
      if (!after_point) ++lead;
    }
  }
  std::int64_t exponent = 0;
  bool negative = false;
  if (k < number.size()) {
    ++k;
    if (k < number.size() && (number[k] == '+' || number[k] == '-')) negative = number[k++] == '-';
    // Past a trillion the answer cannot change; the cap keeps the sum from overflowing.
    for (; k < number.size(); ++k) {
      exponent = std::min<std::int64_t>(exponent * 10 + (number[k] - '0'), 1'000'000'000'000);
    }
  }
  return lead + (negative ? -exponent : exponent) > 0;
}

// The ranges of loudnorm's options, as its option table gives them in ffmpeg 5.1 and 7.1. Older
// releases may end the LRA target lower; their first pass then rejects a higher one itself.
struct Range {
  double min;
  double max;
};

constexpr std::array<Range, 5> measured_ranges{{
    {-99, 0},   // measured_I
    {-99, 99},  // measured_TP
    {0, 99},    // measured_LRA
    {-99, 0},   // measured_thresh
    {-99, 99},  // offset
}};

// The defaults of the measured options, which init() takes for "not given". offset has none:
// init() does not look at it (a linear pass replaces it by its own gain).
constexpr std::array<double, 4> not_given{0, 99, 0, -70};

constexpr Range i_range{-70, -5};
constexpr Range lra_range{1, 50};
constexpr Range tp_range{-9, 0};

// The option parser rejects a value outside its range with `max < v || min > v`: -0 is within
// [-99, 0], and NaN never gets that far.
bool within(double value, Range range) { return !(range.max < value || range.min > value); }

std::size_t index(MeasuredValue value) { return static_cast<std::size_t>(value); }

// "-99 to 99", for the warnings.
std::string range_text(Range range) {
  std::string text;
  format_binary64(range.min, text);
  text += " to ";
  format_binary64(range.max, text);
  return text;
}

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
std::string remedy(double bound, int direction, Range range,
                   const std::function<bool(double)>& fits) {
  if (!std::isfinite(bound) || !(std::abs(bound) < 1e14)) return {};
  const double safe_side = direction < 0 ? std::floor(bound * 10) : std::ceil(bound * 10);
  auto k = static_cast<std::int64_t>(safe_side) - direction;
  for (int step = 0; step < 4; ++step, k += direction) {
    const auto target = parse_target(tenths_text(k));
    if (!target) return {};
    std::string text;
    const double value = as_passed(target.value(), text);
    if (fits(value)) return within(value, range) ? text : std::string();
  }
  return {};
}

// The text of a figure from the report: as it is when it is plain, quoted when it holds a
// blank or a character that does not print, so that the warning stays one line.
std::string shown(std::string_view text) {
  for (char c : text) {
    if (c <= ' ' || c > '~') return quoted(text);
  }
  return text.empty() ? quoted(text) : std::string(text);
}

LinearityCause cause_of(LinearityCauseKind kind, MeasuredValue value, const std::string& text) {
  LinearityCause cause{};
  cause.kind = kind;
  cause.value = value;
  cause.text = text;
  return cause;
}

// Fixed two decimals, as loudnorm writes its report, without a sign on zero.
std::string two_decimals(double value) {
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string text(buffer, result.ptr);
  if (text == "-0.00") text = "0.00";
  return text;
}

}  // namespace

std::optional<double> read_loudnorm_number(std::string_view text) {
  // How ffmpeg reads an option value of type double (av_opt_set): the filter's argument parser
  // trims blanks around the value, then av_expr_parse_and_eval treats it as an expression.
  // That parser first drops every whitespace character wherever it stands, so " -21.75" and
  // "- 21.75" are -21.75.
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (!is_c_space(c)) compact += c;
  }
  std::string_view rest = compact;
  // A primary of the expression may carry one sign (parse_pow), applied by multiplying with -1:
  // "-0.00" is negative zero and "-inf" negative infinity. The primary itself is av_strtod, that
  // is strtod, which takes one more sign of its own.
  double sign = 1;
  for (int taken = 0; taken < 2 && !rest.empty() && (rest[0] == '+' || rest[0] == '-'); ++taken) {
    if (rest[0] == '-') sign = -sign;
    rest.remove_prefix(1);
  }
  if (rest.empty() || rest[0] == '+' || rest[0] == '-') return std::nullopt;
  // strtod's decimal forms and inf, infinity, nan and nan(...) in any case, as from_chars reads
  // them. Anything after the number would be an SI suffix or more of an expression, which no
  // report holds; "0x" would start ffmpeg's hex integer form, also not read here.
  double magnitude = 0;
  const char* end = rest.data() + rest.size();
  const auto [ptr, error] =
      std::from_chars(rest.data(), end, magnitude, std::chars_format::general);
  if (ptr != end || error == std::errc::invalid_argument) return std::nullopt;
  if (error == std::errc::result_out_of_range) magnitude = is_too_large(rest) ? infinity : 0.0;
  const double value = sign * magnitude;
  // av_expr_parse_and_eval fails when the expression evaluates to NaN: "Unable to parse option
  // value".
  if (std::isnan(value)) return std::nullopt;
  return value;
}

std::string_view option_name(MeasuredValue value) noexcept {
  switch (value) {
    case MeasuredValue::I: return "measured_I";
    case MeasuredValue::TP: return "measured_TP";
    case MeasuredValue::LRA: return "measured_LRA";
    case MeasuredValue::Thresh: return "measured_thresh";
    case MeasuredValue::Offset: return "offset";
  }
  return "";
}

std::vector<LinearityCause> predict_linearity(float i, float lra, float tp,
                                              const Loudness& loudness) {
  const std::array<const std::string*, 5> texts{&loudness.input_i, &loudness.input_tp,
                                                &loudness.input_lra, &loudness.input_thresh,
                                                &loudness.target_offset};
  constexpr std::array<MeasuredValue, 5> order{MeasuredValue::I, MeasuredValue::TP,
                                               MeasuredValue::LRA, MeasuredValue::Thresh,
                                               MeasuredValue::Offset};
  std::array<double, 5> values{};
  std::vector<LinearityCause> causes;

  // The second pass sets the options one by one and stops at the first it rejects; every
  // rejected value is named here, so that one run shows them all.
  for (MeasuredValue value : order) {
    const std::string& text = *texts[index(value)];
    const auto number = read_loudnorm_number(text);
    if (!number) {
      causes.push_back(cause_of(LinearityCauseKind::NotANumber, value, text));
      continue;
    }
    values[index(value)] = *number;
    if (!within(*number, measured_ranges[index(value)])) {
      causes.push_back(cause_of(LinearityCauseKind::OutOfRange, value, text));
    }
  }
  // A silent input measures -inf for I and TP and inf for the offset: one cause, not three.
  if (values[index(MeasuredValue::I)] == -infinity) {
    std::erase_if(causes, [&](const LinearityCause& cause) {
      return cause.kind == LinearityCauseKind::OutOfRange && std::isinf(values[index(cause.value)]);
    });
    causes.insert(causes.begin(),
                  cause_of(LinearityCauseKind::NoLoudness, MeasuredValue::I, loudness.input_i));
  }
  if (!causes.empty() || loudness.report_says_linear) return causes;

  // init() goes linear only when none of the four measured values is at its default.
  for (MeasuredValue value : order) {
    if (value != MeasuredValue::Offset && values[index(value)] == not_given[index(value)]) {
      causes.push_back(cause_of(LinearityCauseKind::NotMeasured, value, *texts[index(value)]));
    }
  }
  if (!causes.empty()) return causes;

  std::string i_text, lra_text, tp_text;
  const double target_i = as_passed(i, i_text);
  const double target_lra = as_passed(lra, lra_text);
  const double target_tp = as_passed(tp, tp_text);
  const double measured_i = values[index(MeasuredValue::I)];
  const double measured_tp = values[index(MeasuredValue::TP)];
  const double measured_lra = values[index(MeasuredValue::LRA)];

  if (!peak_fits(target_i, target_tp, measured_i, measured_tp)) {
    const double peak = peak_of(target_i, measured_i, measured_tp);
    // The peak moves with I one for one: the highest I that fits is TP - measured_TP +
    // measured_I; or TP rises to the peak.
    LinearityCause cause =
        cause_of(LinearityCauseKind::PeakAboveTp, MeasuredValue::TP, loudness.input_tp);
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
        cause_of(LinearityCauseKind::RangeAboveLra, MeasuredValue::LRA, loudness.input_lra);
    cause.target = lra_text;
    cause.lra_remedy = remedy(measured_lra, +1, lra_range,
                              [&](double value) { return range_fits(value, measured_lra); });
    causes.push_back(std::move(cause));
  }
  return causes;
}

SecondPassOutcome second_pass_outcome(const std::vector<LinearityCause>& causes) noexcept {
  if (causes.empty()) return SecondPassOutcome::Linear;
  for (const LinearityCause& cause : causes) {
    switch (cause.kind) {
      case LinearityCauseKind::NotANumber:
      case LinearityCauseKind::OutOfRange:
      case LinearityCauseKind::NoLoudness: return SecondPassOutcome::Fails;
      case LinearityCauseKind::NotMeasured:
      case LinearityCauseKind::PeakAboveTp:
      case LinearityCauseKind::RangeAboveLra: break;
    }
  }
  return SecondPassOutcome::Dynamic;
}

std::string linearity_warning(const LinearityCause& cause) {
  std::string line = "gainscout: warning: ";
  const std::string name(option_name(cause.value));
  switch (cause.kind) {
    case LinearityCauseKind::NotANumber:
      line += "the second pass will fail: loudnorm reads no number from " + name + "=" +
              shown(cause.text);
      break;
    case LinearityCauseKind::OutOfRange:
      line += "the second pass will fail: loudnorm takes " + name + " from " +
              range_text(measured_ranges[index(cause.value)]) + ", not " + shown(cause.text);
      break;
    case LinearityCauseKind::NoLoudness:
      line += "the second pass will fail: the input has no measurable loudness (measured_I=" +
              shown(cause.text) + ": silent, below -70 LUFS or shorter than 0.4 s)";
      break;
    case LinearityCauseKind::NotMeasured:
      line += "loudnorm will normalize dynamically whatever the targets: ";
      if (cause.value == MeasuredValue::LRA) {
        line += "it takes a measured loudness range of " + shown(cause.text) +
                " for not measured (a steady tone or near-silence)";
      } else {
        line += "it takes " + name + "=" + shown(cause.text) + " for not measured";
      }
      break;
    case LinearityCauseKind::PeakAboveTp: {
      // A peak above TP by less than two decimals show (-1.00 for -0.9999999999999964 above
      // -1) is written with all its digits, so that the line does not contradict itself.
      std::string peak = two_decimals(cause.peak);
      std::string gain = two_decimals(cause.gain);
      if (!(read_loudnorm_number(peak) > read_loudnorm_number(cause.target))) {
        peak.clear();
        format_binary64(cause.peak, peak);
        gain.clear();
        format_binary64(cause.gain, gain);
      }
      line += "loudnorm will normalize dynamically: the true peak would reach " + peak +
              " dBTP (measured " + shown(cause.text) + " plus a gain of " + gain + "), above TP " +
              cause.target;
      if (!cause.i_remedy.empty() && !cause.tp_remedy.empty()) {
        line += "; an I of " + cause.i_remedy + " or lower, or a TP of " + cause.tp_remedy +
                " or higher, avoids this";
      } else if (!cause.i_remedy.empty()) {
        line += "; an I of " + cause.i_remedy + " or lower avoids this";
      } else if (!cause.tp_remedy.empty()) {
        line += "; a TP of " + cause.tp_remedy + " or higher avoids this";
      } else {
        line += "; no I from " + range_text(i_range) + " or TP from " + range_text(tp_range) +
                " avoids this";
      }
      break;
    }
    case LinearityCauseKind::RangeAboveLra:
      line += "loudnorm will normalize dynamically: the measured loudness range " +
              shown(cause.text) + " LU is above LRA " + cause.target;
      if (!cause.lra_remedy.empty()) {
        line += "; an LRA of " + cause.lra_remedy + " or more avoids this";
      } else {
        std::string most;
        format_binary64(lra_range.max, most);
        line += "; no LRA up to " + most + " avoids this";
      }
      break;
  }
  line += '\n';
  return line;
}

}  // namespace gainscout
