#pragma once

#include <string>

#include "report/linearity.hpp"

namespace gainscout {

// One line for standard error that names the cause with its figures and, where there is one,
// the remedy: begins "gainscout: warning: " and ends with a line feed. Fixed texts; the figures
// are the report's texts, the targets' texts and computed values in fixed two decimals.
std::string linearity_warning(const LinearityCause& cause);

}  // namespace gainscout
