#include "values/loudnorm_number.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "values/decimal_range.hpp"

namespace gainscout {
namespace {

// isspace in the C locale, which is what ffmpeg's expression parser drops.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<double> read_loudnorm_number(std::string_view text) {
  // How ffmpeg reads an option value of type double (av_opt_set): the filter's argument parser
  // trims blanks around the value, then av_expr_parse_and_eval treats it as an expression.
  // That parser first drops every whitespace character wherever it stands, so " -21.75" and
  // "- 21.75" are -21.75.
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (!is_c_space(c)) compact += c;
  }
  std::string_view rest = compact;
  // A primary of the expression may carry one sign (parse_pow), applied by multiplying with -1:
  // "-0.00" is negative zero and "-inf" negative infinity. The primary itself is av_strtod, that
  // is strtod, which takes one more sign of its own.
  double sign = 1;
  for (int taken = 0; taken < 2 && !rest.empty() && (rest[0] == '+' || rest[0] == '-'); ++taken) {
    if (rest[0] == '-') sign = -sign;
    rest.remove_prefix(1);
  }
  if (rest.empty() || rest[0] == '+' || rest[0] == '-') return std::nullopt;
  // strtod's decimal forms and inf, infinity, nan and nan(...) in any case, as from_chars reads
  // them. Anything after the number would be an SI suffix or more of an expression, which no
  // report holds; "0x" would start ffmpeg's hex integer form, also not read here.
  double magnitude = 0;
  const char* end = rest.data() + rest.size();
  const auto [ptr, error] =
      std::from_chars(rest.data(), end, magnitude, std::chars_format::general);
  if (ptr != end || error == std::errc::invalid_argument) return std::nullopt;
  if (error == std::errc::result_out_of_range)
    magnitude = is_too_large(rest) ? std::numeric_limits<double>::infinity() : 0.0;
  const double value = sign * magnitude;
  // av_expr_parse_and_eval fails when the expression evaluates to NaN: "Unable to parse option
  // value".
  if (std::isnan(value)) return std::nullopt;
  return value;
}

}  // namespace gainscout
