#include "report/second_pass.hpp"

#include "fatal_error.hpp"
#include "standard_streams.hpp"

namespace gainscout {

std::string compose_second_pass_options(float, float, float, const Loudness&) { return {}; }

void emit_second_pass_options(std::string_view options) {
  if (auto error = standard_output().write(options)) {
    throw FatalError::plain("failed printing to stdout: " + error->plain());
  }
}

}  // namespace gainscout
