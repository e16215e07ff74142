#include "report/linearity_warning.hpp"

#include <charconv>

#include "report/input_warning.hpp"
#include "report/loudnorm_ranges.hpp"
#include "text/quoted_text.hpp"
#include "values/loudnorm_number.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

// "-99 to 99", for the warnings.
std::string range_text(OptionRange range) {
  std::string text;
  // format_binary64 appends to its second argument, so both bounds and the words between them
  // collect in one string.
  format_binary64(range.min, text);
  text += " to ";
  format_binary64(range.max, text);
  return text;
}

// The text of a figure from the report: as it is when it is plain, quoted when it holds a
// blank or a character that does not print, so that the warning stays one line.
std::string shown(std::string_view text) {
  for (char c : text) {
    // Bytes outside ASCII are quoted too: where char is signed they are negative and meet the
    // first test, elsewhere they meet the second.
    if (c <= ' ' || c > '~') return quoted(text);
  }
  return text.empty() ? quoted(text) : std::string(text);
}

// Fixed two decimals, as loudnorm writes its report, without a sign on zero.
std::string two_decimals(double value) {
  // The largest double has 309 digits before the point; with a sign, the point and two decimals
  // that makes 313 characters, so 400 hold any finite value.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string text(buffer, result.ptr);
  // A small negative value such as -0.001 rounds to -0.00.
  if (text == "-0.00") text = "0.00";
  return text;
}

}  // namespace

std::string linearity_warning(const LinearityCause& cause, std::string_view input) {
  std::string line = warning_prefix(input);
  const std::string name(field_of(cause.value).option_name);
  switch (cause.kind) {
    case LinearityCauseKind::NotANumber:
      line += "the second pass will fail: loudnorm reads no number from " + name + "=" +
              shown(cause.text);
      break;
    case LinearityCauseKind::OutOfRange:
      line += "the second pass will fail: loudnorm takes " + name + " from " +
              range_text(field_of(cause.value).range) + ", not " + shown(cause.text);
      break;
    case LinearityCauseKind::NoLoudness:
      line += "the second pass will fail: the input has no measurable loudness (measured_I=" +
              shown(cause.text) + ": silent, below -70 LUFS or shorter than 0.4 s)";
      break;
    case LinearityCauseKind::NotMeasured:
      line += "loudnorm will normalize dynamically whatever the targets: ";
      if (cause.value == MeasuredValue::LRA) {
        line += "it takes a measured loudness range of " + shown(cause.text) +
                " for not measured (a steady tone or near-silence)";
      } else {
        line += "it takes " + name + "=" + shown(cause.text) + " for not measured";
      }
      break;
    case LinearityCauseKind::PeakAboveTp: {
      // A peak above TP by less than two decimals show (-1.00 for -0.9999999999999964 above
      // -1) is written with all its digits, so that the line does not contradict itself.
      std::string peak = two_decimals(cause.peak);
      std::string gain = two_decimals(cause.gain);
      if (!(read_loudnorm_number(peak) > read_loudnorm_number(cause.target))) {
        peak.clear();
        format_binary64(cause.peak, peak);
        gain.clear();
        format_binary64(cause.gain, gain);
      }
      line += "loudnorm will normalize dynamically: the true peak would reach " + peak +
              " dBTP (measured " + shown(cause.text) + " plus a gain of " + gain + "), above TP " +
              cause.target;
      if (!cause.i_remedy.empty() && !cause.tp_remedy.empty()) {
        line += "; an I of " + cause.i_remedy + " or lower, or a TP of " + cause.tp_remedy +
                " or higher, avoids this";
      } else if (!cause.i_remedy.empty()) {
        line += "; an I of " + cause.i_remedy + " or lower avoids this";
      } else if (!cause.tp_remedy.empty()) {
        line += "; a TP of " + cause.tp_remedy + " or higher avoids this";
      } else {
        line += "; no I from " + range_text(i_range) + " or TP from " + range_text(tp_range) +
                " avoids this";
      }
      break;
    }
    case LinearityCauseKind::ShortPeakAboveTp:
      line += "loudnorm gives an input shorter than 3 s one gain, and with the true peak at " +
              two_decimals(cause.peak) + " dBTP (measured " + shown(cause.text) +
              " plus a gain of " + two_decimals(cause.gain) + "), above TP " + cause.target +
              ", that gain misses I: ffmpeg 7 and later stop at TP, older ones land lower "
              "still; one gain, -af volume=" +
              two_decimals(cause.volume_gain) + "dB in place of these options, takes it to TP " +
              cause.target + " (I " + two_decimals(cause.volume_level) + ") with any ffmpeg";
      break;
    case LinearityCauseKind::RangeAboveLra:
      line += "loudnorm will normalize dynamically: the measured loudness range " +
              shown(cause.text) + " LU is above LRA " + cause.target;
      if (!cause.lra_remedy.empty()) {
        line += "; an LRA of " + cause.lra_remedy + " or more avoids this";
      } else {
        std::string most;
        format_binary64(lra_range.max, most);
        line += "; no LRA up to " + most + " avoids this";
      }
      break;
  }
  line += '\n';
  return line;
}

std::string resampling_warning(std::string_view input, const InputRecord& record) {
  const InputStream* measured = record.measured_stream();
  // The null test must come first. A rate of 44100 is passed on; a missing stream or a rate of 0
  // gives 48000, and the line then leaves out the words about the input's rate.
  const std::uint32_t rate =
      measured != nullptr && measured->sample_rate != 0 ? measured->sample_rate : 48000;
  std::string line = warning_prefix(input);
  line +=
      "loudnorm's dynamic mode resamples to 192 kHz, which a WAV or FLAC output keeps: add -ar " +
      std::to_string(rate);
  line += measured != nullptr && measured->sample_rate != 0 ? " (the input's rate)" : "";
  line += " to the second pass\n";
  return line;
}

std::string linearity_warnings(const std::vector<LinearityCause>& causes, std::string_view input,
                               const InputRecord& record) {
  std::string lines;
  bool fails = false;
  bool dynamic = false;
  for (const LinearityCause& cause : causes) {
    lines += linearity_warning(cause, input);
    fails = fails || cause.kind == LinearityCauseKind::NotANumber ||
            cause.kind == LinearityCauseKind::OutOfRange ||
            cause.kind == LinearityCauseKind::NoLoudness;
    dynamic = dynamic || cause.kind == LinearityCauseKind::NotMeasured ||
              cause.kind == LinearityCauseKind::PeakAboveTp ||
              cause.kind == LinearityCauseKind::RangeAboveLra;
  }
  if (dynamic && !fails) lines += resampling_warning(input, record);
  return lines;
}

}  // namespace gainscout
