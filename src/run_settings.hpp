#pragma once

#include <string>

#include "values/target_value.hpp"

namespace gainscout {

// What a run works with, built once after the command line has been accepted. The input path
// is exactly as the user wrote it; the targets are whatever parse_target gave, with no range
// enforced.
struct RunSettings {
  std::string input;
  Targets targets;
};

}  // namespace gainscout
