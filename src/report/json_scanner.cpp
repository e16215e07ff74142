#include "report/json_scanner.hpp"

#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view expected_value = "expected value";
constexpr std::string_view key_must_be_string = "key must be a string";
constexpr std::string_view expected_object_comma = "expected `,` or `}`";
constexpr std::string_view expected_list_comma = "expected `,` or `]`";
constexpr std::string_view expected_colon = "expected `:`";
constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
constexpr std::string_view unexpected_end_of_escape = "unexpected end of hex escape";
constexpr std::string_view expected_ident = "expected ident";
constexpr std::string_view invalid_number = "invalid number";

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char closing_bracket(Container container) { return container == Container::Object ? '}' : ']'; }

}  // namespace

bool JsonScanner::take(char c) noexcept {
  if (at_end() || current() != c) return false;
  ++at_;
  return true;
}

void JsonScanner::skip_whitespace() noexcept {
  while (!at_end() && is_whitespace(current())) ++at_;
}

bool JsonScanner::fail_counting(std::size_t count, std::string_view message) {
  message_ = message;
  count_ = count;
  return false;
}

bool JsonScanner::fail_at(std::string_view message) { return fail_counting(at_ + 1, message); }
bool JsonScanner::fail_before(std::string_view message) { return fail_counting(at_, message); }
bool JsonScanner::fail_at_end(std::string_view message) {
  return fail_counting(text_.size(), message);
}

TextPosition JsonScanner::position() const noexcept {
  TextPosition position{1, count_};
  const std::string_view counted = text_.substr(0, count_);
  for (char c : counted) position.line += c == '\n' ? 1 : 0;
  if (const std::size_t last = counted.rfind('\n'); last != std::string_view::npos) {
    position.column = count_ - last - 1;
  }
  return position;
}

bool JsonScanner::value_start() {
  skip_whitespace();
  return !at_end() || fail_at_end(eof_value);
}

bool JsonScanner::within(Container container) {
  skip_whitespace();
  return !at_end() || fail_at_end(container == Container::Object ? eof_object : eof_list);
}

Next JsonScanner::open(Container container) {
  ++at_;
  if (!within(container)) return Next::Failed;
  return take(closing_bracket(container)) ? Next::Close : Next::Item;
}

Next JsonScanner::after_item(Container container) {
  if (!within(container)) return Next::Failed;
  if (take(closing_bracket(container))) return Next::Close;
  if (take(',')) return Next::Item;
  fail_at(container == Container::Object ? expected_object_comma : expected_list_comma);
  return Next::Failed;
}

bool JsonScanner::read_key(std::string& out) {
  out.clear();
  return key(&out);
}

// Appends the decoded key to `out` when there is one.
bool JsonScanner::key(std::string* out) {
  if (!within(Container::Object)) return false;
  if (current() != '"') return fail_at(key_must_be_string);
  ++at_;
  return string_body(out);
}

bool JsonScanner::colon() {
  if (!within(Container::Object)) return false;
  return take(':') || fail_at(expected_colon);
}

// Whitespace, then a member's key and colon inside a skipped object.
bool JsonScanner::skip_member_key() { return key(nullptr) && colon(); }

bool JsonScanner::read_string(std::string& out) {
  out.clear();
  ++at_;
  return string_body(&out);
}

bool JsonScanner::skip_string() {
  ++at_;
  return string_body(nullptr);
}

bool JsonScanner::literal(std::string_view word) {
  for (char letter : word) {
    if (at_end()) return fail_at_end(eof_value);
    if (current() != letter) return fail_at(expected_ident);
    ++at_;
  }
  return true;
}

std::optional<std::string_view> JsonScanner::read_number() {
  const std::size_t start = at_;
  if (current() == '-' && at_ + 1 == text_.size()) {
    ++at_;
    fail_at_end(eof_value);
    return std::nullopt;
  }
  if (!skip_number()) return std::nullopt;
  return text_.substr(start, at_ - start);
}

// A failure counts the number up to the byte that breaks it, so its position falls within the
// number.
bool JsonScanner::skip_number() {
  const auto skip_digits = [this] {
    while (!at_end() && is_digit(current())) ++at_;
  };
  if (current() != '-' && !is_digit(current())) return fail_at(expected_value);
  take('-');
  if (at_end() || !is_digit(current())) return fail_before(invalid_number);
  if (take('0')) {
    if (!at_end() && is_digit(current())) return fail_before(invalid_number);
  } else {
    skip_digits();
  }
  if (take('.')) {
    if (at_end() || !is_digit(current())) return fail_before(invalid_number);
    skip_digits();
  }
  if (take('e') || take('E')) {
    if (!take('+')) take('-');
    if (at_end() || !is_digit(current())) return fail_before(invalid_number);
    skip_digits();
  }
  return true;
}

// From after the opening quote to after the closing one. Appends the decoded text to `out` when
// there is one. A skipped string only has its form checked, and places a control character's
// failure before that byte rather than at it.
bool JsonScanner::string_body(std::string* out) {
  for (;;) {
    const std::size_t run = at_;
    while (!at_end()) {
      const auto byte = static_cast<unsigned char>(current());
      if (byte == '"' || byte == '\\' || byte < 0x20) break;
      ++at_;
    }
    if (out != nullptr) out->append(text_.substr(run, at_ - run));
    if (at_end()) return fail_at_end(eof_string);
    if (take('"')) return true;
    if (!take('\\'))
      return out != nullptr ? fail_at(control_character) : fail_before(control_character);
    if (!escape(out)) return false;
  }
}

// From after the backslash.
bool JsonScanner::escape(std::string* out) {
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
    default: return fail_at(invalid_escape);
  }
  ++at_;
  if (out != nullptr) *out += decoded;
  return true;
}

// From after the "u". A character above U+FFFF comes as two escapes in a row, a leading
// surrogate and a trailing one; any other use of surrogates is refused.
bool JsonScanner::hex_escape(std::string* out) {
  char32_t unit = 0;
  if (!hex_unit(unit)) return false;
  if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_before(lone_surrogate);
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    for (char expected : {'\\', 'u'}) {
      if (at_end()) return fail_at_end(eof_string);
      if (!take(expected)) return fail_at(unexpected_end_of_escape);
    }
    char32_t trailing = 0;
    if (!hex_unit(trailing)) return false;
    if (trailing < 0xDC00 || trailing > 0xDFFF) return fail_before(lone_surrogate);
    unit = 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00);
  }
  if (out != nullptr) append_utf8(*out, unit);
  return true;
}

bool JsonScanner::hex_unit(char32_t& unit) {
  if (text_.size() - at_ < 4) return fail_at_end(eof_string);
  for (const std::size_t end = at_ + 4; at_ < end; ++at_) {
    const int digit = hex_digit(current());
    if (digit < 0) return fail_at(invalid_escape);
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return true;
}

// Each round of the outer loop takes one value; arrays and objects stay open on `nesting_`
// until their closing bracket. A round that starts inside an open object starts at a member, so
// it takes the member's key first.
bool JsonScanner::skip_value() {
  nesting_.clear();
  for (;;) {
    if (!nesting_.empty() && nesting_.top() == Container::Object && !skip_member_key()) {
      return false;
    }
    if (!value_start()) return false;
    switch (current()) {
      case '"':
        if (!skip_string()) return false;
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
      case '{': {
        const Container container = current() == '{' ? Container::Object : Container::List;
        const Next next = open(container);
        if (next == Next::Failed) return false;
        if (next == Next::Item) {
          nesting_.push(container);
          continue;
        }
        break;
      }
      default:
        if (!skip_number()) return false;
    }
    // A value has ended: close the arrays and objects it ends, then go on to the next element
    // or member.
    for (;;) {
      if (nesting_.empty()) return true;
      const Next next = after_item(nesting_.top());
      if (next == Next::Failed) return false;
      if (next == Next::Item) break;
      nesting_.pop();
    }
  }
}

}  // namespace gainscout
