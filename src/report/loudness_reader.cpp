#include "report/loudness_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "report/json_scanner.hpp"
#include "text/quoted_text.hpp"
#include "values/decimal_range.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

// The keys of the report in field order (measured_fields): the order of the array form and the
// order in which a missing key is named.
constexpr std::size_t no_field = measured_fields.size();

constexpr std::string_view trailing_comma = "trailing comma";
constexpr std::string_view trailing_characters = "trailing characters";
constexpr std::string_view number_out_of_range = "number out of range";

constexpr std::string_view expecting_string = "a string";
constexpr std::string_view expecting_record = "struct Loudness";

// The description of a well-formed number for the invalid-type message, or none when the
// number is too large in magnitude for binary64. Only a number without fraction and exponent
// can be an integer.
std::optional<std::string> describe_number(std::string_view number) {
  const bool negative = number.front() == '-';
  if (number.find_first_of(".eE") == std::string_view::npos) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : most;
    std::uint64_t magnitude = 0;
    bool fits = true;
    for (char digit : number.substr(negative ? 1 : 0)) {
      const auto value = static_cast<std::uint64_t>(digit - '0');
      if (magnitude > (most - value) / 10) {
        fits = false;
        break;
      }
      magnitude = magnitude * 10 + value;
    }
    if (fits && magnitude <= limit) {
      std::string description = "integer `";
      if (negative && magnitude != 0) description += '-';
      description += std::to_string(magnitude);
      description += '`';
      return description;
    }
  }
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (is_too_large(number)) return std::nullopt;
    value = negative ? -0.0 : 0.0;
  }
  std::string description = "floating point `";
  format_binary64(value, description);
  description += '`';
  return description;
}

// Reads the record in one pass over the text, the scanner taking the tokens; the first failure,
// the scanner's or the record's own, ends the reading.
class Reader {
 public:
  explicit Reader(std::string_view text) : scanner_(text) {}

  Expected<Loudness, ReportReadError> read() {
    Loudness loudness;
    if (!record(loudness) || !end_of_text()) {
      const TextPosition position = scanner_.position();
      return ReportReadError{scanner_.message(), position.line, position.column};
    }
    return loudness;
  }

 private:
  // The whole document: the object form, the array form, or a value of another type that is
  // read to its end for the message.
  bool record(Loudness& loudness) {
    if (!scanner_.value_start()) return false;
    switch (scanner_.current()) {
      case '{': return record_object(loudness);
      case '[': return record_array(loudness);
      case '"': {
        std::string text;
        if (!scanner_.read_string(text)) return false;
        return invalid_type("string " + quoted(text), expecting_record);
      }
      default: return wrong_scalar(expecting_record);
    }
  }

  bool end_of_text() {
    scanner_.skip_whitespace();
    return scanner_.at_end() || scanner_.fail_at(trailing_characters);
  }

  bool record_object(Loudness& loudness) {
    std::array<bool, no_field> given{};
    Next next = scanner_.open(Container::Object);
    while (next == Next::Item) {
      if (!scanner_.read_key(key_)) return false;
      std::size_t field = 0;
      while (field < no_field && measured_fields[field].report_key != key_) ++field;
      // A repeated key fails before its value is looked at, even when both values agree: the
      // report would be ambiguous.
      if (field != no_field && given[field]) {
        scanner_.skip_whitespace();
        return scanner_.fail_before("duplicate field `" + key_ + "`");
      }
      if (!scanner_.colon()) return false;
      if (field != no_field) {
        if (!string_value(loudness.*measured_fields[field].text)) return false;
        given[field] = true;
      } else {
        scanner_.skip_whitespace();
        const std::size_t start = scanner_.taken();
        if (!scanner_.skip_value()) return false;
        // Skipped like any other key, so that the report is read as strictly as before; only
        // the text of the value is looked at.
        if (key_ == "normalization_type") {
          loudness.report_says_linear = scanner_.taken_since(start) == "\"linear\"";
        }
      }
      next = scanner_.after_item(Container::Object);
      if (next == Next::Item && !no_trailing_comma('}')) return false;
    }
    return next == Next::Close && all_given(given);
  }

  // Called with the closing brace just taken.
  bool all_given(const std::array<bool, no_field>& given) {
    for (std::size_t field = 0; field < no_field; ++field) {
      if (!given[field]) {
        return scanner_.fail_before("missing field `" +
                                    std::string(measured_fields[field].report_key) + "`");
      }
    }
    return true;
  }

  bool record_array(Loudness& loudness) {
    Next next = scanner_.open(Container::List);
    for (std::size_t field = 0; field < no_field; ++field) {
      if (field > 0) next = scanner_.after_item(Container::List);
      if (next == Next::Failed) return false;
      if (next == Next::Close) {
        return scanner_.fail_before("invalid length " + std::to_string(field) +
                                    ", expected struct Loudness with 5 elements");
      }
      if (field > 0 && !no_trailing_comma(']')) return false;
      if (!string_value(loudness.*measured_fields[field].text)) return false;
    }
    return array_end();
  }

  // After a comma in the record the next item must follow, and a closing bracket there has a
  // message of its own. (In a skipped value the bracket is just not the value or key that is
  // due.)
  bool no_trailing_comma(char closing) {
    if (!scanner_.value_start()) return false;
    return scanner_.current() != closing || scanner_.fail_at(trailing_comma);
  }

  // After the fifth element of the array form only its closing bracket may come.
  bool array_end() {
    if (!scanner_.within(Container::List)) return false;
    if (scanner_.take(']')) return true;
    if (scanner_.take(',')) {
      scanner_.skip_whitespace();
      if (scanner_.take(']')) return scanner_.fail_before(trailing_comma);
      if (scanner_.at_end()) return scanner_.fail_at_end(trailing_characters);
    }
    return scanner_.fail_at(trailing_characters);
  }

  // The value of one of the five keys, or an array element: a string, decoded into `out`.
  bool string_value(std::string& out) {
    if (!scanner_.value_start()) return false;
    switch (scanner_.current()) {
      case '"': return scanner_.read_string(out);
      // Not entered: the message names the type, and the position stays before the bracket.
      case '[': return scanner_.fail_before("invalid type: sequence, expected a string");
      case '{': return scanner_.fail_before("invalid type: map, expected a string");
      default: return wrong_scalar(expecting_string);
    }
  }

  // A number or literal standing where a string or the record must: read to its end, so that
  // the message can describe it; a malformed one fails with its own message.
  bool wrong_scalar(std::string_view expected) {
    switch (scanner_.current()) {
      case 't': return scanner_.literal("true") && invalid_type("boolean `true`", expected);
      case 'f': return scanner_.literal("false") && invalid_type("boolean `false`", expected);
      case 'n': return scanner_.literal("null") && invalid_type("null", expected);
      default: break;
    }
    const std::optional<std::string_view> number = scanner_.read_number();
    if (!number) return false;
    const std::optional<std::string> description = describe_number(*number);
    if (!description) return scanner_.fail_before(number_out_of_range);
    return invalid_type(*description, expected);
  }

  // Called with the value just taken, so that its last byte is counted.
  bool invalid_type(std::string_view found, std::string_view expected) {
    std::string message = "invalid type: ";
    message += found;
    message += ", expected ";
    message += expected;
    return scanner_.fail_before(message);
  }

  JsonScanner scanner_;
  std::string key_;
};

}  // namespace

std::string ReportReadError::display() const {
  return "Error(" + quoted(message) + ", line: " + std::to_string(line) +
         ", column: " + std::to_string(column) + ")";
}

Expected<Loudness, ReportReadError> parse_loudness(std::string_view report) {
  return Reader(report).read();
}

}  // namespace gainscout
