// Targets and five measured texts into predict_linearity: every warning is one line, a remedy
// lifts its cause when given as the target, and no number read is NaN.
// Input: I, LRA and TP as the first 12 bytes (binary32, machine order), a byte whose low bit
// says whether the report said linear, then the five texts separated by zero bytes.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "report/linearity.hpp"
#include "report/linearity_warning.hpp"
#include "values/loudnorm_number.hpp"
#include "values/target_value.hpp"

namespace {

using gainscout::LinearityCause;
using gainscout::LinearityCauseKind;

bool has_cause(const std::vector<LinearityCause>& causes, LinearityCauseKind kind) {
  for (const LinearityCause& cause : causes) {
    if (cause.kind == kind) return true;
  }
  return false;
}

float target(const std::string& text) {
  const auto value = gainscout::parse_target(text);
  if (!value) std::abort();
  return value.value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  std::array<float, 3> targets;
  std::memcpy(targets.data(), data, sizeof targets);
  const bool report_says_linear = (data[12] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 13, size - 13);
  std::array<std::string, 5> texts;
  for (std::string& text : texts) {
    const auto end = rest.find('\0');
    text = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto number = gainscout::read_loudnorm_number(text);
    if (number && std::isnan(*number)) std::abort();
  }
  const gainscout::Loudness loudness{texts[0], texts[1], texts[2],
                                     texts[3], texts[4], report_says_linear};
  const auto [i, lra, tp] = targets;
  const auto causes = gainscout::predict_linearity({i, lra, tp}, loudness);

  for (const LinearityCause& cause : causes) {
    const std::string line = gainscout::linearity_warning(cause, "in.wav");
    if (line.rfind("gainscout: warning: in.wav: ", 0) != 0) std::abort();
    if (line.find_first_of("\r\n") != line.size() - 1) std::abort();
    if (!cause.i_remedy.empty() &&
        has_cause(gainscout::predict_linearity({target(cause.i_remedy), lra, tp}, loudness),
                  LinearityCauseKind::PeakAboveTp))
      std::abort();
    if (!cause.tp_remedy.empty() &&
        has_cause(gainscout::predict_linearity({i, lra, target(cause.tp_remedy)}, loudness),
                  LinearityCauseKind::PeakAboveTp))
      std::abort();
    if (!cause.lra_remedy.empty() &&
        has_cause(gainscout::predict_linearity({i, target(cause.lra_remedy), tp}, loudness),
                  LinearityCauseKind::RangeAboveLra))
      std::abort();
  }
  return 0;
}
