#include "report/report_text.hpp"

#include "fatal_error.hpp"

namespace gainscout {

std::string cut_report_text(std::string_view) {
  throw FatalError::plain("the report reader is not built yet");
}

}  // namespace gainscout
