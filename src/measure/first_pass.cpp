#include "measure/first_pass.hpp"

namespace gainscout {

std::string compose_first_pass_filter(float, float, float) { return {}; }

std::vector<std::string> first_pass_arguments(const RunSettings&) { return {}; }

}  // namespace gainscout
