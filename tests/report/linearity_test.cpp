/*
 * Checks the prediction of whether loudnorm's second pass will apply one linear gain, fall back to
 * dynamic normalization or fail, together with the remedies and warning lines that follow from it.
 * Most cases pair targets with measured texts, call predict_linearity and compare the returned
 * causes, the outcome reduced from them or the text that linearity_warning writes. The last test
 * starts from captured ffmpeg output instead and goes through the tail, the report cutter and the
 * parser first. The sample measurements are shared constants, and the helpers change copies of
 * them, so no case affects another.
 */
#include "report/linearity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "captures.hpp"
#include "report/linearity_warning.hpp"
#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"
#include "support/second_pass_outcome.hpp"
#include "support/text_tail.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

using Kind = LinearityCauseKind;
using Value = MeasuredValue;
using testing::second_pass_outcome;
using testing::SecondPassOutcome;

// The measured texts with the analysis report's verdict on a short input.
Loudness said_linear(Loudness loudness, bool short_input) {
  // Works on the by-value copy, so the shared constants keep their own verdict.
  loudness.report_says_linear = short_input;
  return loudness;
}

// ---------------------------------------------------------------------------------------------
// The rule.

// The targets, and whether the analysis report said linear (an input shorter than 3 s).
// The targets a case asks for, the options' defaults unless it says otherwise, and whether the
// analysis report said the input was short.
struct Asked {
  // Members have defaults so that a case names only what it changes: {.i = -15} leaves LRA at 6
  // and TP at -1.
  float i = -16;
  float lra = 6;
  float tp = -1;
  // Not a target: it reaches the prediction through said_linear, as part of the measured values,
  // and only in the tests that call said_linear.
  bool short_input = false;

  // The order I, LRA, TP is that of Targets. Loudness has another order, I, TP, LRA, threshold,
  // offset, so a list of numbers cannot be moved from one to the other.
  Targets targets() const { return {i, lra, tp}; }
};

// One case of the rule: the targets and measured texts going in, the causes and the outcome
// expected back.
struct Prediction {
  const char* what;
  SecondPassOutcome outcome;
  Asked targets;
  Loudness loudness;
  // Compared as a sequence, so the order of the causes is part of what is checked. Empty means
  // that no warning is due.
  std::vector<std::pair<Kind, Value>> causes;
};

// Joins the warnings of all causes. Each one brings its own newline, and no causes give an empty
// text. The name in.wav is fixed here and stands in the expected lines below.
std::string describe(const std::vector<LinearityCause>& causes) {
  std::string text;
  for (const LinearityCause& cause : causes) text += linearity_warning(cause, "in.wav");
  return text;
}

// The varying noise of tests/fixtures/linearity: linear at the default targets, by 0.2 dB.
const Loudness noise{"-42.13", "-27.33", "2.80", "-52.13", "0.40"};
// The range of 0.00 is what matters: loudnorm reads it as a value that was not given, so this
// input goes dynamic at any targets unless it is short.
const Loudness steady_tone{"-21.75", "-18.06", "0.00", "-31.75", "0.04"};
// Three values are infinite, I, TP and the offset, yet they are to be reported as a single cause.
const Loudness silence{"-inf", "-inf", "0.00", "-70.00", "inf"};

// Returns the measurement with one text replaced, so that a case differs from its sample in just
// the value it is about. Calls can be nested to replace two.
Loudness with(Loudness loudness, Value value, std::string text) {
  // The enumerator's number is the index into this array, so the order here must be that of
  // MeasuredValue. If the two drift apart, a case silently changes the wrong value. The pointers
  // refer to the local copy, which is returned after the change.
  std::string* fields[] = {&loudness.input_i, &loudness.input_tp, &loudness.input_lra,
                           &loudness.input_thresh, &loudness.target_offset};
  *fields[static_cast<int>(value)] = std::move(text);
  return loudness;
}

using enum SecondPassOutcome;

// Puts values on each side of a bound, since one hundredth decides between one gain and dynamic
// normalization: a range of 6.00 against LRA 6 passes and 6.01 does not.
TEST(PredictLinearity, FollowsLoudnormAtTheEdgesOfItsRule) {
  const Asked defaults;
  // Only the report's verdict differs from the defaults, which shows that the verdict alone can
  // change the outcome of the same measurement.
  const Asked short_input{.short_input = true};
  // Apart from the offset, these numbers are whole or halves, which binary64 holds exactly. An
  // equality here therefore tests the <= itself and not a rounding error.
  const Loudness fits_exactly{"-20.50", "-5.50", "3.00", "-30.50", "0.10"};
  const std::vector<Prediction> cases{
      {"a noise that fits", Linear, defaults, noise, {}},
      // -16 - -20.5 = 4.5 and -5.5 + 4.5 = -1 exactly: <= holds.
      {"peak equal to TP", Linear, defaults, fits_exactly, {}},
      {"peak 0.01 above TP",
       Dynamic,
       defaults,
       with(fits_exactly, Value::TP, "-5.49"),
       {{Kind::PeakAboveTp, Value::TP}}},
      // In decimals -27.33 + (-15.8 + 42.13) is -1; in binary64 it is -0.9999999999999964.
      {"peak equal to TP in decimals only",
       Dynamic,
       {.i = -15.8f},
       noise,
       {{Kind::PeakAboveTp, Value::TP}}},
      {"range equal to LRA", Linear, defaults, with(noise, Value::LRA, "6.00"), {}},
      {"range above LRA",
       Dynamic,
       defaults,
       with(noise, Value::LRA, "6.01"),
       {{Kind::RangeAboveLra, Value::LRA}}},
      // The values loudnorm takes for "not given", in any spelling that reads as them.
      {"range 0.00", Dynamic, defaults, steady_tone, {{Kind::NotMeasured, Value::LRA}}},
      {"range -0.00",
       Dynamic,
       defaults,
       with(noise, Value::LRA, "-0.00"),
       {{Kind::NotMeasured, Value::LRA}}},
      {"range 0.01", Linear, defaults, with(noise, Value::LRA, "0.01"), {}},
      {"true peak 99",
       Dynamic,
       defaults,
       with(noise, Value::TP, "99.00"),
       {{Kind::NotMeasured, Value::TP}}},
      {"threshold -70",
       Dynamic,
       defaults,
       with(noise, Value::Thresh, "-70.00"),
       {{Kind::NotMeasured, Value::Thresh}}},
      {"threshold -70.01", Linear, defaults, with(noise, Value::Thresh, "-70.01"), {}},
      {"loudness -0.00",
       Dynamic,
       defaults,
       with(noise, Value::I, "-0.00"),
       {{Kind::NotMeasured, Value::I}}},
      {"offset 0.00 is no default that counts",
       Linear,
       defaults,
       with(noise, Value::Offset, "0.00"),
       {}},
      // Values the second pass rejects; the ends of the ranges are accepted.
      {"loudness -99.00",
       Dynamic,
       defaults,
       with(noise, Value::I, "-99.00"),
       {{Kind::PeakAboveTp, Value::TP}}},
      {"loudness -99.01",
       Fails,
       defaults,
       with(noise, Value::I, "-99.01"),
       {{Kind::OutOfRange, Value::I}}},
      {"true peak 99.01",
       Fails,
       defaults,
       with(noise, Value::TP, "99.01"),
       {{Kind::OutOfRange, Value::TP}}},
      {"range -0.01",
       Fails,
       defaults,
       with(noise, Value::LRA, "-0.01"),
       {{Kind::OutOfRange, Value::LRA}}},
      {"range 99.01",
       Fails,
       defaults,
       with(noise, Value::LRA, "99.01"),
       {{Kind::OutOfRange, Value::LRA}}},
      {"threshold 0.01",
       Fails,
       defaults,
       with(noise, Value::Thresh, "0.01"),
       {{Kind::OutOfRange, Value::Thresh}}},
      {"offset -99.01",
       Fails,
       defaults,
       with(noise, Value::Offset, "-99.01"),
       {{Kind::OutOfRange, Value::Offset}}},
      {"offset inf",
       Fails,
       defaults,
       with(noise, Value::Offset, "inf"),
       {{Kind::OutOfRange, Value::Offset}}},
      {"loudness nan",
       Fails,
       defaults,
       with(noise, Value::I, "nan"),
       {{Kind::NotANumber, Value::I}}},
      {"range empty",
       Fails,
       defaults,
       with(noise, Value::LRA, ""),
       {{Kind::NotANumber, Value::LRA}}},
      // A silent input: one cause for its three infinite values.
      {"silence", Fails, defaults, silence, {{Kind::NoLoudness, Value::I}}},
      {"silence, short", Fails, short_input, silence, {{Kind::NoLoudness, Value::I}}},
      {"no loudness, and a true peak that is no number",
       Fails,
       defaults,
       with(silence, Value::TP, "abc"),
       {{Kind::NoLoudness, Value::I}, {Kind::NotANumber, Value::TP}}},
      // An input shorter than 3 s gets one gain whatever the values, but not past a rejection.
      {"short steady tone", Linear, short_input, steady_tone, {}},
      // Its one gain misses I where the peak would pass TP: by nothing, then by a hundredth.
      {"short, peak equal to TP", Linear, short_input, fits_exactly, {}},
      {"short, peak 0.01 above TP",
       LinearBelowI,
       short_input,
       with(fits_exactly, Value::TP, "-5.49"),
       {{Kind::ShortPeakAboveTp, Value::TP}}},
      {"short and too loud",
       LinearBelowI,
       {-5, 1, -9, true},
       with(noise, Value::LRA, "9.00"),
       {{Kind::ShortPeakAboveTp, Value::TP}}},
      {"short with a rejected offset",
       Fails,
       short_input,
       with(steady_tone, Value::Offset, "120.00"),
       {{Kind::OutOfRange, Value::Offset}}},
      // Several causes: in the order of the option string within each tier, and a higher tier
      // hides the lower ones (a pass that fails is neither linear nor dynamic; a value that
      // reads as not given makes it dynamic whatever the targets).
      {"peak and range",
       Dynamic,
       {.i = -12},
       {"-41.11", "-26.79", "20.70", "-54.10", "0.58"},
       {{Kind::PeakAboveTp, Value::TP}, {Kind::RangeAboveLra, Value::LRA}}},
      {"two values not given",
       Dynamic,
       defaults,
       with(steady_tone, Value::Thresh, "-70.00"),
       {{Kind::NotMeasured, Value::LRA}, {Kind::NotMeasured, Value::Thresh}}},
      {"not given hides the peak",
       Dynamic,
       {.i = -5},
       steady_tone,
       {{Kind::NotMeasured, Value::LRA}}},
      {"rejections in option order",
       Fails,
       defaults,
       {"nan", "-inf", "abc", "-31.75", "inf"},
       {{Kind::NotANumber, Value::I},
        {Kind::OutOfRange, Value::TP},
        {Kind::NotANumber, Value::LRA},
        {Kind::OutOfRange, Value::Offset}}},
      // The infinities of silence are one cause, but a finite value out of range is one more.
      {"silence, and a range out of range",
       Fails,
       defaults,
       with(silence, Value::LRA, "120.00"),
       {{Kind::NoLoudness, Value::I}, {Kind::OutOfRange, Value::LRA}}},
      {"a rejection hides the rest",
       Fails,
       {.i = -5},
       with(steady_tone, Value::Offset, "-120.00"),
       {{Kind::OutOfRange, Value::Offset}}},
  };
  for (const Prediction& c : cases) {
    SCOPED_TRACE(c.what);
    const Asked& r = c.targets;
    // The verdict is added to the measured values here, because predict_linearity takes it from
    // there and not from the targets.
    const auto causes = predict_linearity(r.targets(), said_linear(c.loudness, r.short_input));
    // Only the kind and the value of a cause are compared. Its remedies and its wording have tests
    // of their own below.
    std::vector<std::pair<Kind, Value>> found;
    for (const LinearityCause& cause : causes) found.emplace_back(cause.kind, cause.value);
    // The pairs print poorly, so a mismatch also shows the warnings a user would have read.
    EXPECT_EQ(found, c.causes) << describe(causes);

    // Checks the step from causes to outcome: none gives Linear, a rejected value Fails, a short
    // input's peak LinearBelowI, and the other causes Dynamic.
    EXPECT_EQ(second_pass_outcome(causes), c.outcome);
  }
}

// ---------------------------------------------------------------------------------------------
// Remedies.

struct Remedies {
  // Names the case in the trace of a failure.
  const char* what;
  Asked targets;
  Loudness loudness;
  // The texts as a user would type them, empty when no remedy is to be offered.
  std::string i_remedy, tp_remedy, lra_remedy;
};

// Turns a remedy's text into a target through parse_target, so a remedy that could not be read
// back as an option fails the test.
float target(const std::string& text) {
  const auto value = parse_target(text);
  EXPECT_TRUE(value) << text;
  // The zero only lets the test run on; the failure is already recorded by the line above.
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
    const Asked& r = c.targets;
    // The measured texts go in without said_linear, so short_input set in one of these rows would
    // have no effect.
    const auto causes = predict_linearity(r.targets(), c.loudness);
    // Without this, a row that expects three empty remedies would also pass when no cause was
    // found. ASSERT ends the whole test, so the rows after a failing one are not run.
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
      for (const LinearityCause& cause : predict_linearity({i, lra, tp}, c.loudness)) {
        if (cause.kind == kind) return false;
      }
      return true;
    };
    // An empty text is no target and would fail in target(), so only remedies that were offered
    // are tried.
    if (!c.i_remedy.empty()) {
      EXPECT_TRUE(lifted(target(c.i_remedy), r.lra, r.tp, Kind::PeakAboveTp));
      // A tenth higher must still fail, or the remedy would ask for more change than needed. For
      // the noise, -15.9 passes and -15.8 does not.
      EXPECT_FALSE(lifted(target(c.i_remedy) + 0.1f, r.lra, r.tp, Kind::PeakAboveTp));
    }
    if (!c.tp_remedy.empty()) {
      EXPECT_TRUE(lifted(r.i, r.lra, target(c.tp_remedy), Kind::PeakAboveTp));
      // A lower TP is the stricter one, so the step back is downwards here: -0.1 passes and -0.2
      // fails.
      EXPECT_FALSE(lifted(r.i, r.lra, target(c.tp_remedy) - 0.1f, Kind::PeakAboveTp));
    }
    if (!c.lra_remedy.empty()) {
      EXPECT_TRUE(lifted(r.i, target(c.lra_remedy), r.tp, Kind::RangeAboveLra));
      // A smaller LRA is the stricter one too: 20.7 holds the measured 20.70 and 20.6 does not.
      EXPECT_FALSE(lifted(r.i, target(c.lra_remedy) - 0.1f, r.tp, Kind::RangeAboveLra));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The warning lines.

struct Warning {
  // Names the case in the trace of a failure.
  const char* what;
  Asked targets;
  Loudness loudness;
  // The whole text, one line per cause in the order of the causes, each ended by a newline.
  std::string lines;
};

// Compares complete lines, so wording, number of decimals, quoting and the choice of remedies are
// all fixed here.
TEST(LinearityWarning, WritesOneFixedLinePerCause) {
  const std::vector<Warning> cases{
      {"peak, both remedies",
       {.i = -15},
       noise,
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the true peak would reach "
       "-0.20 "
       "dBTP (measured -27.33 plus a gain of 27.13), above TP -1; an I of -15.9 or lower, or a TP "
       "of -0.1 or higher, avoids this\n"},
      // Two decimals would show -1.00, which is not above -1.
      {"peak above TP by less than two decimals",
       {.i = -15.8f},
       noise,
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the true peak would reach "
       "-0.9999999999999964 dBTP (measured -27.33 plus a gain of 26.330000000000002), above TP "
       "-1; an I of -15.9 or lower, or a TP of -0.9 or higher, avoids this\n"},
      {"peak and range",
       {.i = -12},
       peak_and_range,
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the true peak would reach "
       "2.32 "
       "dBTP (measured -26.79 plus a gain of 29.11), above TP -1; an I of -15.4 or lower avoids "
       "this\n"
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the measured loudness "
       "range "
       "20.70 LU is above LRA 6; an LRA of 20.7 or more avoids this\n"},
      // A gain that rounds to zero from below is shown without a sign.
      {"peak, a gain just below zero",
       {},
       {"-15.997", "-0.50", "3.00", "-26.00", "0.10"},
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the true peak would reach "
       "-0.50 "
       "dBTP (measured -0.50 plus a gain of 0.00), above TP -1; an I of -16.5 or lower, or a TP "
       "of -0.5 or higher, avoids this\n"},
      {"peak, TP remedy only",
       {-70, 6, -9},
       {"-90.00", "-20.00", "3.00", "-98.00", "0.10"},
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the true peak would reach "
       "0.00 "
       "dBTP (measured -20.00 plus a gain of 20.00), above TP -9; a TP of 0 or higher avoids "
       "this\n"},
      {"peak, no remedy",
       {-20, 6, -9},
       far_too_loud,
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the true peak would reach "
       "55.00 "
       "dBTP (measured -5.00 plus a gain of 60.00), above TP -9; no I from -70 to -5 or TP from "
       "-9 to 0 avoids this\n"},
      // A short input: the volume gain in hundredths rounded down, so that TP is not passed.
      {"short, peak above TP",
       {.short_input = true},
       {"-30.90", "-4.52", "0.00", "-40.90", "25.41"},
       "gainscout: warning: in.wav: loudnorm gives an input shorter than 3 s one gain, and with "
       "the true peak at 10.38 dBTP (measured -4.52 plus a gain of 14.90), above TP -1, that gain "
       "misses I: ffmpeg 7 and later stop at TP, older ones land lower still; one gain, -af "
       "volume=3.52dB in place of these options, takes it to TP -1 (I -27.38) with any ffmpeg\n"},
      {"range, no remedy",
       {},
       with(noise, Value::LRA, "60.00"),
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the measured loudness "
       "range "
       "60.00 LU is above LRA 6; no LRA up to 50 avoids this\n"},
      {"range 0.00",
       {},
       steady_tone,
       "gainscout: warning: in.wav: loudnorm will normalize dynamically whatever the targets: it "
       "takes a "
       "measured loudness range of 0.00 for not measured (a steady tone or near-silence)\n"},
      {"threshold -70",
       {},
       with(noise, Value::Thresh, "-70.00"),
       "gainscout: warning: in.wav: loudnorm will normalize dynamically whatever the targets: it "
       "takes "
       "measured_thresh=-70.00 for not measured\n"},
      {"silence",
       {},
       silence,
       "gainscout: warning: in.wav: the second pass will fail: the input has no measurable "
       "loudness "
       "(measured_I=-inf: silent, below -70 LUFS or shorter than 0.4 s)\n"},
      {"out of range",
       {},
       with(noise, Value::TP, "120.50"),
       "gainscout: warning: in.wav: the second pass will fail: loudnorm takes measured_TP from -99 "
       "to "
       "99, not 120.50\n"},
      // A text that would break the line or hide in blanks is shown quoted.
      {"no number",
       {},
       with(with(noise, Value::LRA, "x\ny"), Value::Offset, ""),
       "gainscout: warning: in.wav: the second pass will fail: loudnorm reads no number from "
       "measured_LRA=\"x\\ny\"\n"
       "gainscout: warning: in.wav: the second pass will fail: loudnorm reads no number from "
       "offset="
       "\"\"\n"},
      {"out of range with blanks",
       {},
       with(noise, Value::Thresh, " 5"),
       "gainscout: warning: in.wav: the second pass will fail: loudnorm takes measured_thresh from "
       "-99 "
       "to 0, not \" 5\"\n"},
  };
  for (const Warning& c : cases) {
    SCOPED_TRACE(c.what);
    const Asked& r = c.targets;
    // The verdict on a short input has to be added as in the first test, since it selects the
    // warning about a single gain that misses I.
    EXPECT_EQ(describe(predict_linearity(r.targets(), said_linear(c.loudness, r.short_input))),
              c.lines);
  }
}

// ---------------------------------------------------------------------------------------------
// Captured analysis passes of Debian's ffmpeg 5.1, made by tests/e2e/linearity_case.sh, whose
// second passes the filter normalized as shown (ffmpeg 7.1 measures the same).

struct Capture {
  // The name of the fixture under linearity/, without .stderr. Several cases may use the same one
  // with other targets.
  const char* name;
  Asked targets;  // short_input is read from the capture
  SecondPassOutcome outcome;
  std::string lines;  // not compared when empty and the outcome is not linear
};

// Takes real output the whole way: read the file, keep its tail, cut out the report, parse it,
// predict. Every step needs the one before it to have worked, so the steps up to the prediction
// are checked with ASSERT, which ends the test at the first that fails.
TEST(PredictLinearity, AgreesWithTheFilterOnCapturedAnalysisPasses) {
  using enum SecondPassOutcome;
  // The too_loud rows give the remedies of its own warning back as targets. I -15.9 and TP -0.1
  // are linear, while -15.8 and -0.2, a tenth short of them, are still dynamic, which ties the
  // binary64 edge of the tests above to what the filter did.
  const std::vector<Capture> cases{
      {"varying_noise", {}, Linear, ""},
      {"short_tone", {}, Linear, ""},
      {"too_loud",
       {.i = -15},
       Dynamic,
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the true peak would reach "
       "-0.20 "
       "dBTP (measured -27.33 plus a gain of 27.13), above TP -1; an I of -15.9 or lower, or a TP "
       "of -0.1 or higher, avoids this\n"},
      {"too_loud", {.i = -15.9f}, Linear, ""},
      {"too_loud", {.i = -15.8f}, Dynamic, ""},
      {"too_loud", {.i = -15, .tp = -0.1f}, Linear, ""},
      {"too_loud", {.i = -15, .tp = -0.2f}, Dynamic, ""},
      {"alternating",
       {},
       Dynamic,
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the measured loudness "
       "range "
       "20.70 LU is above LRA 6; an LRA of 20.7 or more avoids this\n"},
      {"alternating", {.lra = 20.7f}, Linear, ""},
      {"too_loud_and_alternating",
       {.i = -12},
       Dynamic,
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the true peak would reach "
       "2.32 "
       "dBTP (measured -26.79 plus a gain of 29.11), above TP -1; an I of -15.4 or lower avoids "
       "this\n"
       "gainscout: warning: in.wav: loudnorm will normalize dynamically: the measured loudness "
       "range "
       "20.70 LU is above LRA 6; an LRA of 20.7 or more avoids this\n"},
      {"steady_tone",
       {},
       Dynamic,
       "gainscout: warning: in.wav: loudnorm will normalize dynamically whatever the targets: it "
       "takes a "
       "measured loudness range of 0.00 for not measured (a steady tone or near-silence)\n"},
      {"silence",
       {},
       Fails,
       "gainscout: warning: in.wav: the second pass will fail: the input has no measurable "
       "loudness "
       "(measured_I=-inf: silent, below -70 LUFS or shorter than 0.4 s)\n"},
  };
  for (const Capture& c : cases) {
    const Asked& r = c.targets;
    // The targets are part of the trace because the name alone does not tell rows on the same
    // capture apart.
    SCOPED_TRACE(std::string(c.name) + " with I " + std::to_string(r.i) + ", LRA " +
                 std::to_string(r.lra) + ", TP " + std::to_string(r.tp));
    const std::string diagnostic = read_fixture("linearity/" + std::string(c.name) + ".stderr");
    // read_fixture gives an empty text for a file it cannot read, so a missing capture is reported
    // here and not as a report that fails to parse.
    ASSERT_FALSE(diagnostic.empty());
    const auto report = cut_report_text(testing::tail_of_text(diagnostic));
    ASSERT_TRUE(report) << report.error().message;
    const auto loudness = parse_loudness(report.value());
    // Must come before value() below, which needs a parsed report.
    ASSERT_TRUE(loudness) << loudness.error().display();
    // No said_linear here: the verdict on a short input comes from the parsed report, and the
    // short_tone row depends on it.
    const auto causes = predict_linearity(r.targets(), loudness.value());
    EXPECT_EQ(second_pass_outcome(causes), c.outcome) << describe(causes);
    // An empty text means two things. For a linear row it is the expectation that nothing is
    // warned about, so it is compared; for other rows it means that the wording is checked
    // elsewhere and only the outcome counts.
    if (!c.lines.empty() || c.outcome == Linear) {
      EXPECT_EQ(describe(causes), c.lines);
    }
  }
}

}  // namespace
}  // namespace gainscout
