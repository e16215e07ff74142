#pragma once

#include "report/loudness.hpp"

namespace gainscout {

// The ranges of loudnorm's options, as its option table gives them in ffmpeg 5.1 and 7.1. Older
// releases may end the LRA target lower; their first pass then rejects a higher one itself.
struct OptionRange {
  double min;
  double max;

  // The option parser rejects a value outside its range with `max < v || min > v`: -0 is within
  // [-99, 0], and NaN never gets that far.
  constexpr bool holds(double value) const noexcept { return !(max < value || min > value); }
};

inline constexpr OptionRange i_range{-70, -5};
inline constexpr OptionRange lra_range{1, 50};
inline constexpr OptionRange tp_range{-9, 0};

inline constexpr OptionRange measured_range(MeasuredValue value) noexcept {
  switch (value) {
    case MeasuredValue::I: return {-99, 0};
    case MeasuredValue::TP: return {-99, 99};
    case MeasuredValue::LRA: return {0, 99};
    case MeasuredValue::Thresh: return {-99, 0};
    case MeasuredValue::Offset: return {-99, 99};
  }
  return {0, 0};
}

}  // namespace gainscout
