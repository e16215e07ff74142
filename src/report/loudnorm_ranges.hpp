#pragma once

#include "report/loudness.hpp"

namespace gainscout {

// The ranges of loudnorm's target options, as its option table gives them in ffmpeg 5.1 and 7.1
// (the measured values' ranges are in measured_fields). Older releases may end the LRA target
// lower; their first pass then rejects a higher one itself.
inline constexpr OptionRange i_range{-70, -5};
inline constexpr OptionRange lra_range{1, 50};
inline constexpr OptionRange tp_range{-9, 0};

}  // namespace gainscout
