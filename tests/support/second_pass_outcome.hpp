#pragma once

#include <vector>

#include "report/linearity.hpp"

namespace gainscout::testing {

enum class SecondPassOutcome { Linear, LinearBelowI, Dynamic, Fails };

// What the second pass does with the causes that predict_linearity found: Linear for none, Fails
// when a cause is a value it rejects, LinearBelowI for a short input whose peak holds it below
// I, Dynamic otherwise.
inline SecondPassOutcome second_pass_outcome(const std::vector<LinearityCause>& causes) {
  if (causes.empty()) return SecondPassOutcome::Linear;
  for (const LinearityCause& cause : causes) {
    switch (cause.kind) {
      case LinearityCauseKind::NotANumber:
      case LinearityCauseKind::OutOfRange:
      case LinearityCauseKind::NoLoudness: return SecondPassOutcome::Fails;
      case LinearityCauseKind::ShortPeakAboveTp: return SecondPassOutcome::LinearBelowI;
      case LinearityCauseKind::NotMeasured:
      case LinearityCauseKind::PeakAboveTp:
      case LinearityCauseKind::RangeAboveLra: break;
    }
  }
  return SecondPassOutcome::Dynamic;
}

}  // namespace gainscout::testing
