#include "report/linearity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "captures.hpp"
#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using Kind = LinearityCauseKind;
using Value = MeasuredValue;

// The measured texts with the analysis report's verdict on a short input.
Loudness said_linear(Loudness loudness, bool short_input) {
  loudness.report_says_linear = short_input;
  return loudness;
}

// ---------------------------------------------------------------------------------------------
// Reading a value as loudnorm's option parser does.

struct Reading {
  std::string text;
  std::optional<double> value;  // compared with its sign, so -0 and 0 differ
};

TEST(ReadLoudnormNumber, ReadsEveryFormOfTheReportAndWhatFfmpegMakesOfIt) {
  const std::vector<Reading> cases{
      // %.2f of a double, as the report writes it.
      {"-21.75", -21.75},
      {"0.00", 0.0},
      {"-0.00", -0.0},  // the sign stays, and -0 still equals the "not given" 0
      {"99.00", 99.0},
      {"-70.00", -70.0},
      {"-inf", -inf},
      {"inf", inf},
      // strtod's other spellings of infinity, in any case.
      {"INF", inf},
      {"-Infinity", -inf},
      // NaN is no number to ffmpeg ("Unable to parse option value"), however it is spelt.
      {"nan", std::nullopt},
      {"-nan", std::nullopt},
      {"NaN", std::nullopt},
      {"nan(1)", std::nullopt},
      // The expression parser drops whitespace wherever it stands.
      {" -21.75", -21.75},
      {"-21.75 ", -21.75},
      {"- 21.75", -21.75},
      {"\t-2 1.7\n5\r", -21.75},
      // One sign for the expression, one for strtod; a third is too many.
      {"+5", 5.0},
      {"--5", 5.0},
      {"+-5", -5.0},
      {"---5", std::nullopt},
      {"-+-5", std::nullopt},
      // strtod's decimal shapes.
      {"5.", 5.0},
      {".5", 0.5},
      {"1E2", 100.0},
      {"2.5e-1", 0.25},
      // Beyond binary64, strtod gives infinity or zero.
      {"1e400", inf},
      {"-1e400", -inf},
      {"0.0001e-400", 0.0},
      {"-1e-400", -0.0},
      {"1000e-323", 1e-320},  // subnormal
      // Nothing to read.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1,5", std::nullopt},
      {"abc", std::nullopt},
      {"-21.75:x", std::nullopt},
      // ffmpeg evaluates these (3, 1000, 16), but no report holds them.
      {"1+2", std::nullopt},
      {"1k", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Reading& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const auto value = read_loudnorm_number(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << (value ? *value : 0.0);
    if (value) {
      EXPECT_EQ(*value, *c.value);
      EXPECT_EQ(std::signbit(*value), std::signbit(*c.value));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The rule.

// The targets, and whether the analysis report said linear (an input shorter than 3 s).
struct Targets {
  float i = -16;
  float lra = 6;
  float tp = -1;
  bool short_input = false;
};

struct Prediction {
  const char* what;
  Targets targets;
  Loudness loudness;
  std::vector<std::pair<Kind, Value>> causes;
};

std::string describe(const std::vector<LinearityCause>& causes) {
  std::string text;
  for (const LinearityCause& cause : causes) text += linearity_warning(cause);
  return text;
}

// The varying noise of tests/fixtures/linearity: linear at the default targets, by 0.2 dB.
const Loudness noise{"-42.13", "-27.33", "2.80", "-52.13", "0.40"};
const Loudness steady_tone{"-21.75", "-18.06", "0.00", "-31.75", "0.04"};
const Loudness silence{"-inf", "-inf", "0.00", "-70.00", "inf"};

Loudness with(Loudness loudness, Value value, std::string text) {
  std::string* fields[] = {&loudness.input_i, &loudness.input_tp, &loudness.input_lra,
                           &loudness.input_thresh, &loudness.target_offset};
  *fields[static_cast<int>(value)] = std::move(text);
  return loudness;
}

TEST(PredictLinearity, FollowsLoudnormAtTheEdgesOfItsRule) {
  const Targets defaults;
  const Targets short_input{.short_input = true};
  const Loudness fits_exactly{"-20.50", "-5.50", "3.00", "-30.50", "0.10"};
  const std::vector<Prediction> cases{
      {"a noise that fits", defaults, noise, {}},
      // -16 - -20.5 = 4.5 and -5.5 + 4.5 = -1 exactly: <= holds.
      {"peak equal to TP", defaults, fits_exactly, {}},
      {"peak 0.01 above TP",
       defaults,
       with(fits_exactly, Value::TP, "-5.49"),
       {{Kind::PeakAboveTp, Value::TP}}},
      // In decimals -27.33 + (-15.8 + 42.13) is -1; in binary64 it is -0.9999999999999964.
      {"peak equal to TP in decimals only", {.i = -15.8f}, noise, {{Kind::PeakAboveTp, Value::TP}}},
      {"range equal to LRA", defaults, with(noise, Value::LRA, "6.00"), {}},
      {"range above LRA",
       defaults,
       with(noise, Value::LRA, "6.01"),
       {{Kind::RangeAboveLra, Value::LRA}}},
      // The values loudnorm takes for "not given", in any spelling that reads as them.
      {"range 0.00", defaults, steady_tone, {{Kind::NotMeasured, Value::LRA}}},
      {"range -0.00",
       defaults,
       with(noise, Value::LRA, "-0.00"),
       {{Kind::NotMeasured, Value::LRA}}},
      {"range 0.01", defaults, with(noise, Value::LRA, "0.01"), {}},
      {"true peak 99", defaults, with(noise, Value::TP, "99.00"), {{Kind::NotMeasured, Value::TP}}},
      {"threshold -70",
       defaults,
       with(noise, Value::Thresh, "-70.00"),
       {{Kind::NotMeasured, Value::Thresh}}},
      {"threshold -70.01", defaults, with(noise, Value::Thresh, "-70.01"), {}},
      {"loudness -0.00", defaults, with(noise, Value::I, "-0.00"), {{Kind::NotMeasured, Value::I}}},
      {"offset 0.00 is no default that counts", defaults, with(noise, Value::Offset, "0.00"), {}},
      // Values the second pass rejects; the ends of the ranges are accepted.
      {"loudness -99.00",
       defaults,
       with(noise, Value::I, "-99.00"),
       {{Kind::PeakAboveTp, Value::TP}}},
      {"loudness -99.01",
       defaults,
       with(noise, Value::I, "-99.01"),
       {{Kind::OutOfRange, Value::I}}},
      {"true peak 99.01",
       defaults,
       with(noise, Value::TP, "99.01"),
       {{Kind::OutOfRange, Value::TP}}},
      {"range -0.01", defaults, with(noise, Value::LRA, "-0.01"), {{Kind::OutOfRange, Value::LRA}}},
      {"range 99.01", defaults, with(noise, Value::LRA, "99.01"), {{Kind::OutOfRange, Value::LRA}}},
      {"threshold 0.01",
       defaults,
       with(noise, Value::Thresh, "0.01"),
       {{Kind::OutOfRange, Value::Thresh}}},
      {"offset -99.01",
       defaults,
       with(noise, Value::Offset, "-99.01"),
       {{Kind::OutOfRange, Value::Offset}}},
      {"offset inf",
       defaults,
       with(noise, Value::Offset, "inf"),
       {{Kind::OutOfRange, Value::Offset}}},
      {"loudness nan", defaults, with(noise, Value::I, "nan"), {{Kind::NotANumber, Value::I}}},
      {"range empty", defaults, with(noise, Value::LRA, ""), {{Kind::NotANumber, Value::LRA}}},
      // A silent input: one cause for its three infinite values.
      {"silence", defaults, silence, {{Kind::NoLoudness, Value::I}}},
      {"silence, short", short_input, silence, {{Kind::NoLoudness, Value::I}}},
      {"no loudness, and a true peak that is no number",
       defaults,
       with(silence, Value::TP, "abc"),
       {{Kind::NoLoudness, Value::I}, {Kind::NotANumber, Value::TP}}},
      // An input shorter than 3 s gets one gain whatever the values, but not past a rejection.
      {"short steady tone", short_input, steady_tone, {}},
      {"short and too loud", {-5, 1, -9, true}, with(noise, Value::LRA, "9.00"), {}},
      {"short with a rejected offset",
       short_input,
       with(steady_tone, Value::Offset, "120.00"),
       {{Kind::OutOfRange, Value::Offset}}},
      // Several causes: in the order of the option string within each tier, and a higher tier
      // hides the lower ones (a pass that fails is neither linear nor dynamic; a value that
      // reads as not given makes it dynamic whatever the targets).
      {"peak and range",
       {.i = -12},
       {"-41.11", "-26.79", "20.70", "-54.10", "0.58"},
       {{Kind::PeakAboveTp, Value::TP}, {Kind::RangeAboveLra, Value::LRA}}},
      {"two values not given",
       defaults,
       with(steady_tone, Value::Thresh, "-70.00"),
       {{Kind::NotMeasured, Value::LRA}, {Kind::NotMeasured, Value::Thresh}}},
      {"not given hides the peak", {.i = -5}, steady_tone, {{Kind::NotMeasured, Value::LRA}}},
      {"rejections in option order",
       defaults,
       {"nan", "-inf", "abc", "-31.75", "inf"},
       {{Kind::NotANumber, Value::I},
        {Kind::OutOfRange, Value::TP},
        {Kind::NotANumber, Value::LRA},
        {Kind::OutOfRange, Value::Offset}}},
      {"a rejection hides the rest",
       {.i = -5},
       with(steady_tone, Value::Offset, "-120.00"),
       {{Kind::OutOfRange, Value::Offset}}},
  };
  for (const Prediction& c : cases) {
    SCOPED_TRACE(c.what);
    const Targets& r = c.targets;
    const auto causes = predict_linearity(r.i, r.lra, r.tp, said_linear(c.loudness, r.short_input));
    std::vector<std::pair<Kind, Value>> found;
    for (const LinearityCause& cause : causes) found.emplace_back(cause.kind, cause.value);
    EXPECT_EQ(found, c.causes) << describe(causes);

    bool fails = false;
    for (const auto& [kind, value] : c.causes) {
      fails =
          fails || kind == Kind::NotANumber || kind == Kind::OutOfRange || kind == Kind::NoLoudness;
    }
    EXPECT_EQ(second_pass_outcome(causes), c.causes.empty() ? SecondPassOutcome::Linear
                                           : fails          ? SecondPassOutcome::Fails
                                                            : SecondPassOutcome::Dynamic);
  }
}

// ---------------------------------------------------------------------------------------------
// Remedies.

struct Remedies {
  const char* what;
  Targets targets;
  Loudness loudness;
  std::string i_remedy, tp_remedy, lra_remedy;
};

float target(const std::string& text) {
  const auto value = parse_target(text);
  EXPECT_TRUE(value) << text;
  return value ? value.value() : 0.0f;
}

const Loudness peak_and_range{"-41.11", "-26.79", "20.70", "-54.10", "0.58"};
const Loudness far_too_loud{"-80.00", "-5.00", "3.00", "-90.00", "0.10"};

TEST(PredictLinearity, OffersTheTargetNearestTheBoundThatTheRuleAccepts) {
  const std::vector<Remedies> cases{
      // The bounds -15.8 and -0.2 are equalities in decimals and fail in binary64 (as the
      // filter confirms), so the remedies are one tenth further.
      {"too loud by 0.8 dB", {.i = -15}, noise, "-15.9", "-0.1", ""},
      // Bounds that binary64 reaches exactly: equality passes, so they are the remedies.
      {"bound on a whole dB",
       {.i = -15},
       {"-20.50", "-5.50", "3.00", "-30.50", "0.10"},
       "-16",
       "0",
       ""},
      {"bound on a tenth", {}, with(noise, Value::LRA, "20.70"), "", "", "20.7"},
      {"bound between tenths", {}, with(noise, Value::LRA, "9.31"), "", "", "9.4"},
      // Remedies that loudnorm would reject as targets are not offered.
      {"TP would pass 0", {.i = -12}, peak_and_range, "-15.4", "", "20.7"},
      {"nothing within range", {-20, 6, -9}, far_too_loud, "", "", ""},
      {"LRA above 50", {}, with(noise, Value::LRA, "50.01"), "", "", ""},
      {"LRA of 50", {}, with(noise, Value::LRA, "50.00"), "", "", "50"},
  };
  for (const Remedies& c : cases) {
    SCOPED_TRACE(c.what);
    const Targets& r = c.targets;
    const auto causes = predict_linearity(r.i, r.lra, r.tp, c.loudness);
    ASSERT_FALSE(causes.empty());
    std::string i_remedy, tp_remedy, lra_remedy;
    for (const LinearityCause& cause : causes) {
      i_remedy += cause.i_remedy;
      tp_remedy += cause.tp_remedy;
      lra_remedy += cause.lra_remedy;
    }
    EXPECT_EQ(i_remedy, c.i_remedy);
    EXPECT_EQ(tp_remedy, c.tp_remedy);
    EXPECT_EQ(lra_remedy, c.lra_remedy);

    // Each remedy, given as the target, lifts its cause; the tenth before it does not.
    const auto lifted = [&](float i, float lra, float tp, Kind kind) {
      for (const LinearityCause& cause : predict_linearity(i, lra, tp, c.loudness)) {
        if (cause.kind == kind) return false;
      }
      return true;
    };
    if (!c.i_remedy.empty()) {
      EXPECT_TRUE(lifted(target(c.i_remedy), r.lra, r.tp, Kind::PeakAboveTp));
      EXPECT_FALSE(lifted(target(c.i_remedy) + 0.1f, r.lra, r.tp, Kind::PeakAboveTp));
    }
    if (!c.tp_remedy.empty()) {
      EXPECT_TRUE(lifted(r.i, r.lra, target(c.tp_remedy), Kind::PeakAboveTp));
      EXPECT_FALSE(lifted(r.i, r.lra, target(c.tp_remedy) - 0.1f, Kind::PeakAboveTp));
    }
    if (!c.lra_remedy.empty()) {
      EXPECT_TRUE(lifted(r.i, target(c.lra_remedy), r.tp, Kind::RangeAboveLra));
      EXPECT_FALSE(lifted(r.i, target(c.lra_remedy) - 0.1f, r.tp, Kind::RangeAboveLra));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The warning lines.

struct Warning {
  const char* what;
  Targets targets;
  Loudness loudness;
  std::string lines;
};

TEST(LinearityWarning, WritesOneFixedLinePerCause) {
  const std::vector<Warning> cases{
      {"peak, both remedies",
       {.i = -15},
       noise,
       "gainscout: warning: loudnorm will normalize dynamically: the true peak would reach -0.20 "
       "dBTP (measured -27.33 plus a gain of 27.13), above TP -1; an I of -15.9 or lower, or a TP "
       "of -0.1 or higher, avoids this\n"},
      // Two decimals would show -1.00, which is not above -1.
      {"peak above TP by less than two decimals",
       {.i = -15.8f},
       noise,
       "gainscout: warning: loudnorm will normalize dynamically: the true peak would reach "
       "-0.9999999999999964 dBTP (measured -27.33 plus a gain of 26.330000000000002), above TP "
       "-1; an I of -15.9 or lower, or a TP of -0.9 or higher, avoids this\n"},
      {"peak and range",
       {.i = -12},
       peak_and_range,
       "gainscout: warning: loudnorm will normalize dynamically: the true peak would reach 2.32 "
       "dBTP (measured -26.79 plus a gain of 29.11), above TP -1; an I of -15.4 or lower avoids "
       "this\n"
       "gainscout: warning: loudnorm will normalize dynamically: the measured loudness range "
       "20.70 LU is above LRA 6; an LRA of 20.7 or more avoids this\n"},
      {"peak, TP remedy only",
       {-70, 6, -9},
       {"-90.00", "-20.00", "3.00", "-98.00", "0.10"},
       "gainscout: warning: loudnorm will normalize dynamically: the true peak would reach 0.00 "
       "dBTP (measured -20.00 plus a gain of 20.00), above TP -9; a TP of 0 or higher avoids "
       "this\n"},
      {"peak, no remedy",
       {-20, 6, -9},
       far_too_loud,
       "gainscout: warning: loudnorm will normalize dynamically: the true peak would reach 55.00 "
       "dBTP (measured -5.00 plus a gain of 60.00), above TP -9; no I from -70 to -5 or TP from "
       "-9 to 0 avoids this\n"},
      {"range, no remedy",
       {},
       with(noise, Value::LRA, "60.00"),
       "gainscout: warning: loudnorm will normalize dynamically: the measured loudness range "
       "60.00 LU is above LRA 6; no LRA up to 50 avoids this\n"},
      {"range 0.00",
       {},
       steady_tone,
       "gainscout: warning: loudnorm will normalize dynamically whatever the targets: it takes a "
       "measured loudness range of 0.00 for not measured (a steady tone or near-silence)\n"},
      {"threshold -70",
       {},
       with(noise, Value::Thresh, "-70.00"),
       "gainscout: warning: loudnorm will normalize dynamically whatever the targets: it takes "
       "measured_thresh=-70.00 for not measured\n"},
      {"silence",
       {},
       silence,
       "gainscout: warning: the second pass will fail: the input has no measurable loudness "
       "(measured_I=-inf: silent, below -70 LUFS or shorter than 0.4 s)\n"},
      {"out of range",
       {},
       with(noise, Value::TP, "120.50"),
       "gainscout: warning: the second pass will fail: loudnorm takes measured_TP from -99 to "
       "99, not 120.50\n"},
      // A text that would break the line or hide in blanks is shown quoted.
      {"no number",
       {},
       with(with(noise, Value::LRA, "x\ny"), Value::Offset, ""),
       "gainscout: warning: the second pass will fail: loudnorm reads no number from "
       "measured_LRA=\"x\\ny\"\n"
       "gainscout: warning: the second pass will fail: loudnorm reads no number from offset="
       "\"\"\n"},
      {"out of range with blanks",
       {},
       with(noise, Value::Thresh, " 5"),
       "gainscout: warning: the second pass will fail: loudnorm takes measured_thresh from -99 "
       "to 0, not \" 5\"\n"},
  };
  for (const Warning& c : cases) {
    SCOPED_TRACE(c.what);
    const Targets& r = c.targets;
    EXPECT_EQ(describe(predict_linearity(r.i, r.lra, r.tp, said_linear(c.loudness, r.short_input))),
              c.lines);
  }
}

// ---------------------------------------------------------------------------------------------
// Captured analysis passes of Debian's ffmpeg 5.1, made by tests/e2e/linearity_case.sh, whose
// second passes the filter normalized as shown (ffmpeg 7.1 measures the same).

struct Capture {
  const char* name;
  Targets targets;  // short_input is read from the capture
  SecondPassOutcome outcome;
  std::string lines;  // not compared when empty and the outcome is not linear
};

TEST(PredictLinearity, AgreesWithTheFilterOnCapturedAnalysisPasses) {
  using enum SecondPassOutcome;
  const std::vector<Capture> cases{
      {"varying_noise", {}, Linear, ""},
      {"short_tone", {}, Linear, ""},
      {"too_loud",
       {.i = -15},
       Dynamic,
       "gainscout: warning: loudnorm will normalize dynamically: the true peak would reach -0.20 "
       "dBTP (measured -27.33 plus a gain of 27.13), above TP -1; an I of -15.9 or lower, or a TP "
       "of -0.1 or higher, avoids this\n"},
      {"too_loud", {.i = -15.9f}, Linear, ""},
      {"too_loud", {.i = -15.8f}, Dynamic, ""},
      {"too_loud", {.i = -15, .tp = -0.1f}, Linear, ""},
      {"too_loud", {.i = -15, .tp = -0.2f}, Dynamic, ""},
      {"alternating",
       {},
       Dynamic,
       "gainscout: warning: loudnorm will normalize dynamically: the measured loudness range "
       "20.70 LU is above LRA 6; an LRA of 20.7 or more avoids this\n"},
      {"alternating", {.lra = 20.7f}, Linear, ""},
      {"too_loud_and_alternating",
       {.i = -12},
       Dynamic,
       "gainscout: warning: loudnorm will normalize dynamically: the true peak would reach 2.32 "
       "dBTP (measured -26.79 plus a gain of 29.11), above TP -1; an I of -15.4 or lower avoids "
       "this\n"
       "gainscout: warning: loudnorm will normalize dynamically: the measured loudness range "
       "20.70 LU is above LRA 6; an LRA of 20.7 or more avoids this\n"},
      {"steady_tone",
       {},
       Dynamic,
       "gainscout: warning: loudnorm will normalize dynamically whatever the targets: it takes a "
       "measured loudness range of 0.00 for not measured (a steady tone or near-silence)\n"},
      {"silence",
       {},
       Fails,
       "gainscout: warning: the second pass will fail: the input has no measurable loudness "
       "(measured_I=-inf: silent, below -70 LUFS or shorter than 0.4 s)\n"},
  };
  for (const Capture& c : cases) {
    const Targets& r = c.targets;
    SCOPED_TRACE(std::string(c.name) + " with I " + std::to_string(r.i) + ", LRA " +
                 std::to_string(r.lra) + ", TP " + std::to_string(r.tp));
    const std::string diagnostic = read_fixture("linearity/" + std::string(c.name) + ".stderr");
    ASSERT_FALSE(diagnostic.empty());
    const auto report = cut_report_text(tail_of_text(diagnostic));
    ASSERT_TRUE(report) << report.error().message;
    const auto loudness = parse_loudness(report.value());
    ASSERT_TRUE(loudness) << loudness.error().display();
    const auto causes = predict_linearity(r.i, r.lra, r.tp, loudness.value());
    EXPECT_EQ(second_pass_outcome(causes), c.outcome) << describe(causes);
    if (!c.lines.empty() || c.outcome == Linear) {
      EXPECT_EQ(describe(causes), c.lines);
    }
  }
}

}  // namespace
}  // namespace gainscout
