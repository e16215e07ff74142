#include "fatal_error.hpp"
#include "measure/measurement_pass.hpp"

namespace gainscout {

DiagnosticText run_measurement_pass(const RunSettings&) {
  throw FatalError::plain("the measurement pass is not built yet");
}

}  // namespace gainscout
