#pragma once

#include <string>
#include <vector>

#include "report/loudness.hpp"
#include "values/target_value.hpp"

namespace gainscout {

enum class LinearityCauseKind {
  // The second pass fails: loudnorm reads no number from the value's text.
  NotANumber,
  // The second pass fails: the value is outside the range loudnorm takes for it.
  OutOfRange,
  // The second pass fails: measured_I is -inf (no gating block above -70 LUFS). Stands for the
  // infinite values that follow from it as well.
  NoLoudness,
  // Dynamic whatever the targets: the value is the one loudnorm takes for "not given".
  NotMeasured,
  // Dynamic: the measured true peak plus the linear gain is above TP.
  PeakAboveTp,
  // Dynamic: the measured loudness range is above LRA.
  RangeAboveLra,
  // Linear, but off: the input is shorter than 3 s, which loudnorm gives one gain whatever the
  // values, and the true peak plus the gain is above TP. The second pass then misses I: ffmpeg
  // 7 and later stop the gain at TP, older releases land lower still (5.1 some 14 LU below
  // that); one gain by ffmpeg's volume filter lands at TP with any of them.
  ShortPeakAboveTp,
};

struct LinearityCause {
  LinearityCauseKind kind;
  // The value concerned: the option of the first four kinds, TP for PeakAboveTp, LRA for
  // RangeAboveLra.
  MeasuredValue value = MeasuredValue::I;
  // That value's text as the report gives it.
  std::string text;
  // PeakAboveTp and RangeAboveLra: the target that is exceeded, as the second pass gets it.
  std::string target;
  // PeakAboveTp and ShortPeakAboveTp: the gain I - measured_I and the peak measured_TP + gain,
  // as loudnorm computes them.
  double gain = 0;
  double peak = 0;
  // ShortPeakAboveTp: the volume filter's gain that takes the true peak to TP, in hundredths
  // rounded down (what ffmpeg's volume reads exactly), and the I it lands at.
  double volume_gain = 0;
  double volume_level = 0;
  // Target texts that lift this cause, as gainscout would pass them on; empty when no target
  // within loudnorm's range does: an I as high as i_remedy or lower, a TP of tp_remedy or
  // higher (PeakAboveTp), an LRA of lra_remedy or more (RangeAboveLra).
  std::string i_remedy;
  std::string tp_remedy;
  std::string lra_remedy;

  bool operator==(const LinearityCause&) const = default;
};

// Why the second pass with these targets and measured texts will not normalize linearly, as
// ffmpeg's loudnorm decides it, in a fixed order: the values the second pass will reject, in
// the order it sets them; failing those, the values at loudnorm's "not given" value, in the same
// order; failing those, PeakAboveTp and then RangeAboveLra. Empty when the second pass will be
// linear. When the analysis report said "normalization_type" : "linear"
// (loudness.report_says_linear), which it does only for an input shorter than 3 s, loudnorm
// applies one gain in every pass, so only rejected values are causes, and ShortPeakAboveTp
// where that gain misses. The targets are those of
// the first pass, which loudnorm accepted. Pure; allocates the causes and their texts.
std::vector<LinearityCause> predict_linearity(const Targets& targets, const Loudness& loudness);

}  // namespace gainscout
