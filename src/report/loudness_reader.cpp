#include "report/loudness_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "text/quoted_text.hpp"
#include "text/text_encoding.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

// The keys of the report in field order: the order of the array form and the order in which a
// missing key is named.
constexpr std::array<std::string_view, 5> field_keys{"input_i", "input_tp", "input_lra",
                                                     "input_thresh", "target_offset"};
constexpr std::array<std::string Loudness::*, 5> field_members{
    &Loudness::input_i, &Loudness::input_tp, &Loudness::input_lra, &Loudness::input_thresh,
    &Loudness::target_offset};
constexpr std::size_t no_field = field_keys.size();

constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view expected_value = "expected value";
constexpr std::string_view key_must_be_string = "key must be a string";
constexpr std::string_view expected_object_comma = "expected `,` or `}`";
constexpr std::string_view expected_list_comma = "expected `,` or `]`";
constexpr std::string_view expected_colon = "expected `:`";
constexpr std::string_view trailing_comma = "trailing comma";
constexpr std::string_view trailing_characters = "trailing characters";
constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
constexpr std::string_view unexpected_end_of_escape = "unexpected end of hex escape";
constexpr std::string_view expected_ident = "expected ident";
constexpr std::string_view invalid_number = "invalid number";
constexpr std::string_view number_out_of_range = "number out of range";

constexpr std::string_view expecting_string = "a string";
constexpr std::string_view expecting_record = "struct Loudness";

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// from_chars reports both a value beyond the largest binary64 (about 1.8e308) and one that
// rounds to zero (below about 2.5e-324) as out of range. The decimal exponent of the first
// significant digit tells the two apart; only its sign matters, so the exponent saturates.
bool overflows_binary64(std::string_view number) {
  std::size_t at = number.front() == '-' ? 1 : 0;
  bool significant = false;
  std::int64_t exponent = 0;
  for (; at < number.size() && is_digit(number[at]); ++at) {
    if (significant) {
      ++exponent;
    } else if (number[at] != '0') {
      significant = true;
    }
  }
  if (at < number.size() && number[at] == '.') {
    for (++at; at < number.size() && is_digit(number[at]); ++at) {
      if (!significant) {
        --exponent;
        significant = number[at] != '0';
      }
    }
  }
  if (!significant) return false;
  if (at < number.size()) {  // the exponent part
    ++at;
    const bool negative = number[at] == '-';
    if (number[at] == '-' || number[at] == '+') ++at;
    std::int64_t written = 0;
    for (; at < number.size(); ++at) {
      written = std::min<std::int64_t>(written * 10 + (number[at] - '0'), 1'000'000'000'000);
    }
    exponent += negative ? -written : written;
  }
  return exponent > 0;
}

// The description of a well-formed number for the invalid-type message, or false when the
// number is too large in magnitude for binary64.
bool describe_number(std::string_view number, bool integral, std::string& description) {
  const bool negative = number.front() == '-';
  if (integral) {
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
      description = "integer `";
      if (negative && magnitude != 0) description += '-';
      description += std::to_string(magnitude);
      description += '`';
      return true;
    }
  }
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (overflows_binary64(number)) return false;
    value = negative ? -0.0 : 0.0;
  }
  description = "floating point `";
  format_binary64(value, description);
  description += '`';
  return true;
}

// A stack of one bit per open array or object, so that a skipped value nests as deep as the
// text allows without recursion: a line of a million "[" costs 125 kB, not the call stack.
class NestingStack {
 public:
  void clear() noexcept { bits_.clear(); }
  bool empty() const noexcept { return bits_.empty(); }
  void push(bool object) { bits_.push_back(object); }
  bool top_is_object() const { return bits_.back(); }
  void pop() { bits_.pop_back(); }

 private:
  std::vector<bool> bits_;
};

// Reads the record in one pass over the text. Each step returns false on the first failure,
// which it has recorded as a message and a count of leading bytes; the position is worked out
// from that count only when the reading has failed.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Expected<Loudness, ReportReadError> read() {
    Loudness loudness;
    if (!record(loudness)) return error();
    skip_whitespace();
    if (!at_end()) {
      fail_at(at_, trailing_characters);
      return error();
    }
    return loudness;
  }

 private:
  bool at_end() const noexcept { return at_ == text_.size(); }
  char current() const noexcept { return text_[at_]; }

  void skip_whitespace() noexcept {
    while (!at_end() && is_whitespace(current())) ++at_;
  }

  // The failure counts the first `count` bytes of the text.
  bool fail_counting(std::size_t count, std::string_view message) {
    message_ = message;
    count_ = count;
    return false;
  }
  bool fail_at(std::size_t offset, std::string_view message) {
    return fail_counting(offset + 1, message);
  }
  bool fail_at_end(std::string_view message) { return fail_counting(text_.size(), message); }

  ReportReadError error() const {
    ReportReadError error{message_, 1, count_};
    const std::string_view counted = text_.substr(0, count_);
    for (char c : counted) error.line += c == '\n' ? 1 : 0;
    if (const std::size_t last = counted.rfind('\n'); last != std::string_view::npos) {
      error.column = count_ - last - 1;
    }
    return error;
  }

  bool invalid_type(std::string_view found, std::string_view expected) {
    std::string message = "invalid type: ";
    message += found;
    message += ", expected ";
    message += expected;
    // The value ends at at_, so its last byte is counted.
    return fail_counting(at_, message);
  }

  // The whole document: the object form, the array form, or a value of another type that is
  // read to its end for the message.
  bool record(Loudness& loudness) {
    skip_whitespace();
    if (at_end()) return fail_at_end(eof_value);
    switch (current()) {
      case '{': ++at_; return record_object(loudness);
      case '[': ++at_; return record_array(loudness);
      case '"': {
        ++at_;
        std::string text;
        if (!string_body(&text, false)) return false;
        return invalid_type("string " + quoted(text), expecting_record);
      }
      default: return wrong_scalar(expecting_record);
    }
  }

  bool record_object(Loudness& loudness) {
    std::array<bool, field_keys.size()> given{};
    skip_whitespace();
    if (at_end()) return fail_at_end(eof_object);
    if (current() == '}') {
      ++at_;
      return all_given(given);
    }
    for (;;) {
      if (current() != '"') return fail_at(at_, key_must_be_string);
      ++at_;
      key_.clear();
      if (!string_body(&key_, false)) return false;
      std::size_t field = 0;
      while (field < no_field && field_keys[field] != key_) ++field;
      // A repeated key fails before its value is looked at, even when both values agree: the
      // report would be ambiguous.
      if (field != no_field && given[field]) {
        skip_whitespace();
        return fail_counting(at_, "duplicate field `" + key_ + "`");
      }
      skip_whitespace();
      if (at_end()) return fail_at_end(eof_object);
      if (current() != ':') return fail_at(at_, expected_colon);
      ++at_;
      if (field != no_field) {
        if (!string_value(loudness.*field_members[field])) return false;
        given[field] = true;
      } else if (!skip_value()) {
        return false;
      }
      skip_whitespace();
      if (at_end()) return fail_at_end(eof_object);
      if (current() == '}') {
        ++at_;
        return all_given(given);
      }
      if (current() != ',') return fail_at(at_, expected_object_comma);
      ++at_;
      skip_whitespace();
      if (at_end()) return fail_at_end(eof_value);
      if (current() == '}') return fail_at(at_, trailing_comma);
    }
  }

  // Called with the closing brace just consumed.
  bool all_given(const std::array<bool, field_keys.size()>& given) {
    for (std::size_t field = 0; field < no_field; ++field) {
      if (!given[field]) {
        return fail_counting(at_, "missing field `" + std::string(field_keys[field]) + "`");
      }
    }
    return true;
  }

  bool record_array(Loudness& loudness) {
    for (std::size_t field = 0; field < no_field; ++field) {
      skip_whitespace();
      if (at_end()) return fail_at_end(eof_list);
      if (current() == ']') {
        return fail_at(at_, "invalid length " + std::to_string(field) +
                                ", expected struct Loudness with 5 elements");
      }
      if (field > 0) {
        if (current() != ',') return fail_at(at_, expected_list_comma);
        ++at_;
        skip_whitespace();
        if (at_end()) return fail_at_end(eof_value);
        if (current() == ']') return fail_at(at_, trailing_comma);
      }
      if (!string_value(loudness.*field_members[field])) return false;
    }
    skip_whitespace();
    if (at_end()) return fail_at_end(eof_list);
    if (current() == ']') {
      ++at_;
      return true;
    }
    if (current() == ',') {
      ++at_;
      skip_whitespace();
      if (!at_end() && current() == ']') return fail_at(at_, trailing_comma);
    }
    return at_end() ? fail_at_end(trailing_characters) : fail_at(at_, trailing_characters);
  }

  // The value of one of the five keys, or an array element: a string, decoded into `out`.
  bool string_value(std::string& out) {
    skip_whitespace();
    if (at_end()) return fail_at_end(eof_value);
    switch (current()) {
      case '"':
        ++at_;
        out.clear();
        return string_body(&out, false);
      // Not entered: the message names the type, and the position stays before the bracket.
      case '[': return fail_counting(at_, "invalid type: sequence, expected a string");
      case '{': return fail_counting(at_, "invalid type: map, expected a string");
      default: return wrong_scalar(expecting_string);
    }
  }

  // A number or literal standing where a string or the record must: read to its end, so that
  // the message can describe it; a malformed one fails with its own message.
  bool wrong_scalar(std::string_view expected) {
    const std::size_t start = at_;
    switch (current()) {
      case 't': return literal("true") && invalid_type("boolean `true`", expected);
      case 'f': return literal("false") && invalid_type("boolean `false`", expected);
      case 'n': return literal("null") && invalid_type("null", expected);
      default: break;
    }
    if (current() != '-' && !is_digit(current())) return fail_at(at_, expected_value);
    bool integral = true;
    if (!number(true, integral)) return false;
    std::string description;
    if (!describe_number(text_.substr(start, at_ - start), integral, description)) {
      return fail_counting(at_, number_out_of_range);
    }
    return invalid_type(description, expected);
  }

  // Checks the number grammar from a minus sign or digit and moves past the number. A failure
  // counts the number up to the byte that breaks it, so its position falls within the number.
  bool number(bool read, bool& integral) {
    if (current() == '-') {
      ++at_;
      if (at_end() && read) return fail_at_end(eof_value);
    }
    if (at_end() || !is_digit(current())) return fail_counting(at_, invalid_number);
    if (current() == '0') {
      ++at_;
      if (!at_end() && is_digit(current())) return fail_counting(at_, invalid_number);
    } else {
      skip_digits();
    }
    if (!at_end() && current() == '.') {
      integral = false;
      ++at_;
      if (at_end() || !is_digit(current())) return fail_counting(at_, invalid_number);
      skip_digits();
    }
    if (!at_end() && (current() == 'e' || current() == 'E')) {
      integral = false;
      ++at_;
      if (!at_end() && (current() == '+' || current() == '-')) ++at_;
      if (at_end() || !is_digit(current())) return fail_counting(at_, invalid_number);
      skip_digits();
    }
    return true;
  }

  void skip_digits() noexcept {
    while (!at_end() && is_digit(current())) ++at_;
  }

  // `word` starts with the current byte.
  bool literal(std::string_view word) {
    for (char letter : word) {
      if (at_end()) return fail_at_end(eof_value);
      if (current() != letter) return fail_at(at_, expected_ident);
      ++at_;
    }
    return true;
  }

  // From after the opening quote to after the closing one. Appends the decoded text to `out`
  // when there is one; a skipped string only has its form checked, and places a control
  // character's failure before that byte rather than at it.
  bool string_body(std::string* out, bool skipped) {
    for (;;) {
      const std::size_t run = at_;
      while (!at_end()) {
        const auto byte = static_cast<unsigned char>(current());
        if (byte == '"' || byte == '\\' || byte < 0x20) break;
        ++at_;
      }
      if (out != nullptr) out->append(text_.substr(run, at_ - run));
      if (at_end()) return fail_at_end(eof_string);
      if (current() == '"') {
        ++at_;
        return true;
      }
      if (current() != '\\') {
        return fail_counting(skipped ? at_ : at_ + 1, control_character);
      }
      ++at_;
      if (!escape(out)) return false;
    }
  }

  // From after the backslash.
  bool escape(std::string* out) {
    if (at_end()) return fail_at_end(eof_string);
    char decoded = 0;
    switch (current()) {
      case '"':
      case '\\':
      case '/': decoded = current(); break;
      case 'b': decoded = '\b'; break;
      case 'f': decoded = '\f'; break;
      case 'n': decoded = '\n'; break;
      case 'r': decoded = '\r'; break;
      case 't': decoded = '\t'; break;
      case 'u': ++at_; return hex_escape(out);
      default: return fail_at(at_, invalid_escape);
    }
    ++at_;
    if (out != nullptr) *out += decoded;
    return true;
  }

  // From after the "u". A character above U+FFFF comes as two escapes in a row, a leading
  // surrogate and a trailing one; any other use of surrogates is refused.
  bool hex_escape(std::string* out) {
    char32_t unit = 0;
    if (!hex_unit(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_counting(at_, lone_surrogate);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      for (char expected : {'\\', 'u'}) {
        if (at_end()) return fail_at_end(eof_string);
        if (current() != expected) return fail_at(at_, unexpected_end_of_escape);
        ++at_;
      }
      char32_t trailing = 0;
      if (!hex_unit(trailing)) return false;
      if (trailing < 0xDC00 || trailing > 0xDFFF) return fail_counting(at_, lone_surrogate);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00);
    }
    if (out != nullptr) append_utf8(*out, unit);
    return true;
  }

  bool hex_unit(char32_t& unit) {
    if (text_.size() - at_ < 4) return fail_at_end(eof_string);
    for (const std::size_t end = at_ + 4; at_ < end; ++at_) {
      const int digit = hex_digit(current());
      if (digit < 0) return fail_at(at_, invalid_escape);
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return true;
  }

  // Moves past one well-formed value of any type and depth without keeping it. Each round of
  // the outer loop takes one value; arrays and objects stay open on `nesting_` until their
  // closing bracket.
  bool skip_value() {
    nesting_.clear();
    for (;;) {
      skip_whitespace();
      if (at_end()) return fail_at_end(eof_value);
      switch (current()) {
        case '"':
          ++at_;
          if (!string_body(nullptr, true)) return false;
          break;
        case 't':
          if (!literal("true")) return false;
          break;
        case 'f':
          if (!literal("false")) return false;
          break;
        case 'n':
          if (!literal("null")) return false;
          break;
        case '[':
          ++at_;
          skip_whitespace();
          if (at_end()) return fail_at_end(eof_list);
          if (current() == ']') {
            ++at_;
            break;
          }
          nesting_.push(false);
          continue;
        case '{':
          ++at_;
          skip_whitespace();
          if (at_end()) return fail_at_end(eof_object);
          if (current() == '}') {
            ++at_;
            break;
          }
          if (!skipped_key()) return false;
          nesting_.push(true);
          continue;
        default: {
          if (current() != '-' && !is_digit(current())) return fail_at(at_, expected_value);
          bool integral = true;
          if (!number(false, integral)) return false;
        }
      }
      // A value has ended: close the arrays and objects it ends, then go on to the next element
      // or member.
      for (;;) {
        if (nesting_.empty()) return true;
        skip_whitespace();
        const bool object = nesting_.top_is_object();
        if (at_end()) return fail_at_end(object ? eof_object : eof_list);
        if (current() == (object ? '}' : ']')) {
          ++at_;
          nesting_.pop();
          continue;
        }
        if (current() != ',')
          return fail_at(at_, object ? expected_object_comma : expected_list_comma);
        ++at_;
        if (object) {
          skip_whitespace();
          if (!skipped_key()) return false;
        }
        break;
      }
    }
  }

  // A member's key and colon inside a skipped object, from the byte where the key must start.
  bool skipped_key() {
    if (at_end()) return fail_at_end(eof_object);
    if (current() != '"') return fail_at(at_, key_must_be_string);
    ++at_;
    if (!string_body(nullptr, true)) return false;
    skip_whitespace();
    if (at_end()) return fail_at_end(eof_object);
    if (current() != ':') return fail_at(at_, expected_colon);
    ++at_;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string key_;
  NestingStack nesting_;
  std::string message_;
  std::size_t count_ = 0;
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
