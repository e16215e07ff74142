// Predicts how ffmpeg's second loudnorm pass will normalize, from a captured analysis pass.
//
//   linearity_probe I LRA TP DIAGNOSTIC_FILE
//
// Reads the targets as gainscout reads them and the file as the diagnostic text of the first
// pass, and prints two lines on standard output: "linear", "dynamic" or "fails", then the
// second-pass option string that gainscout prints for them. The warnings go to standard error.
// Exit status 0, or 2 when the arguments or the file cannot be used.
#include <cstdio>
#include <string>
#include <string_view>

#include "fatal_error.hpp"
#include "report/linearity.hpp"
#include "report/loudness_reader.hpp"
#include "report/report_text.hpp"
#include "report/second_pass.hpp"
#include "values/target_value.hpp"

namespace {

int unusable(const std::string& why) {
  std::fprintf(stderr, "linearity_probe: %s\n", why.c_str());
  return 2;
}

std::string_view outcome_word(gainscout::SecondPassOutcome outcome) {
  switch (outcome) {
    case gainscout::SecondPassOutcome::Linear: return "linear";
    case gainscout::SecondPassOutcome::Dynamic: return "dynamic";
    case gainscout::SecondPassOutcome::Fails: return "fails";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace gainscout;
  if (argc != 5) return unusable("usage: linearity_probe I LRA TP DIAGNOSTIC_FILE");
  float targets[3] = {};
  for (int k = 0; k < 3; ++k) {
    const auto target = parse_target(argv[k + 1]);
    if (!target)
      return unusable(std::string("target ") + argv[k + 1] + ": " +
                      std::string(target.error().message()));
    targets[k] = target.value();
  }
  std::string diagnostic;
  std::FILE* file = std::fopen(argv[4], "rb");
  if (!file) return unusable(std::string("cannot open ") + argv[4]);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    diagnostic.append(buffer, got);
  }
  std::fclose(file);

  std::string report;
  try {
    report = cut_report_text(diagnostic);
  } catch (const FatalError& error) {
    return unusable(error.message());
  }
  const auto loudness = parse_loudness(report);
  if (!loudness) return unusable(loudness.error().display());
  // The report's own verdict, which only an input shorter than 3 s gets as "linear".
  const bool report_says_linear =
      report.find("\"normalization_type\" : \"linear\"") != std::string::npos;

  const auto causes =
      predict_linearity(targets[0], targets[1], targets[2], loudness.value(), report_says_linear);
  for (const LinearityCause& cause : causes) {
    std::fputs(linearity_warning(cause).c_str(), stderr);
  }
  std::printf(
      "%s\n%s\n", std::string(outcome_word(second_pass_outcome(causes))).c_str(),
      compose_second_pass_options(targets[0], targets[1], targets[2], loudness.value()).c_str());
  return 0;
}
