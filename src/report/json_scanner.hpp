#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gainscout {

// The two kinds of bracketed value; each names its own end-of-text message.
enum class Container { List, Object };

// What comes next inside an open array or object.
enum class Next {
  Item,    // an element or member starts at the current byte (not consumed)
  Close,   // the closing bracket, consumed
  Failed,  // the failure is recorded
};

// Where a failure lies: `line` counts from 1, `column` counts bytes, 0 being just after a line
// feed.
struct TextPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
};

// A cursor over a JSON text that takes one token at a time, for a reader that decides what the
// tokens mean. Strict JSON: whitespace is space, tab, line feed and carriage return; numbers
// follow the RFC 8259 grammar; strings are checked for control characters, escapes and
// surrogate pairs.
//
// Each step that can fail returns false (or Next::Failed, or no value) on the first failure,
// which it records as a message and a count of leading bytes; a reader records its own failures
// through the fail_ functions. Nothing is consulted after a failure but message() and
// position(), and the position is worked out from the count only then. A failure's place is
// "at" a byte (that byte counted), "before" it (the bytes taken so far counted), or at the end.
//
// Never recurses: skip_value keeps one bit per open bracket. Allocates only the decoded texts a
// caller asks for, that bit stack and a failure's message.
class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text) noexcept : text_(text) {}
  // The scanner keeps a view of the text: a temporary would end under it.
  explicit JsonScanner(std::string&& text) = delete;

  bool at_end() const noexcept { return at_ == text_.size(); }
  // The byte under the cursor; only when not at_end().
  char current() const noexcept { return text_[at_]; }
  // Takes the current byte when it is `c`.
  bool take(char c) noexcept;
  void skip_whitespace() noexcept;
  // How many bytes have been taken, and the text taken since an earlier such count.
  std::size_t taken() const noexcept { return at_; }
  std::string_view taken_since(std::size_t start) const noexcept {
    return text_.substr(start, at_ - start);
  }

  // Whitespace, then the byte where a value must start: "EOF while parsing a value" at the end.
  [[nodiscard]] bool value_start();
  // Whitespace inside an open array or object: "EOF while parsing a list" or "... an object" at
  // the end.
  [[nodiscard]] bool within(Container container);
  // From the opening bracket: takes it, then whitespace, then the closing bracket or the first
  // item.
  [[nodiscard]] Next open(Container container);
  // After an element, or a member's value: whitespace, then the closing bracket or a comma, both
  // taken; any other byte is "expected `,` or `]`" (or "`}`"). After the comma the next item is
  // due; whitespace before it is not yet skipped, and a reader decides what a closing bracket
  // there means.
  [[nodiscard]] Next after_item(Container container);

  // A member's key, from where it must start (whitespace already skipped): a double quote, or
  // "key must be a string". Decodes the key into `out`.
  [[nodiscard]] bool read_key(std::string& out);
  // Whitespace, then the colon after a key: "expected `:`" otherwise.
  [[nodiscard]] bool colon();

  // From the opening double quote to after the closing one; decodes the text into `out`. A raw
  // control character fails at its byte.
  [[nodiscard]] bool read_string(std::string& out);
  // `word` ("true", "false" or "null") spelled out from its first letter, the current byte:
  // "expected ident" at a wrong byte, "EOF while parsing a value" at the end.
  [[nodiscard]] bool literal(std::string_view word);
  // A number from the byte where a value must start that starts no other kind of value
  // ("expected value" unless a minus sign or digit stands there); its text when well formed.
  // The text ending right after the minus sign is a value cut short, "EOF while parsing a
  // value"; any other break in the grammar is "invalid number", placed before the byte that
  // breaks it.
  [[nodiscard]] std::optional<std::string_view> read_number();
  // Moves past one well-formed value of any type and depth, from where it must start, without
  // keeping it. The cursor stops right after the value. As above, except that a control
  // character in a skipped string fails before its byte, and a number breaks its grammar the
  // same way wherever the text ends.
  [[nodiscard]] bool skip_value();

  // Record a failure and return false.
  bool fail_at(std::string_view message);      // at the current byte
  bool fail_before(std::string_view message);  // before the current byte: after those taken
  bool fail_at_end(std::string_view message);

  // Of the recorded failure.
  const std::string& message() const noexcept { return message_; }
  TextPosition position() const noexcept;

 private:
  // One bit per open array or object, so that a skipped value nests as deep as the text allows
  // without recursion: a line of a million "[" costs 125 kB, not the call stack.
  class NestingStack {
   public:
    void clear() noexcept { bits_.clear(); }
    bool empty() const noexcept { return bits_.empty(); }
    void push(Container container) { bits_.push_back(container == Container::Object); }
    Container top() const { return bits_.back() ? Container::Object : Container::List; }
    void pop() { bits_.pop_back(); }

   private:
    std::vector<bool> bits_;
  };

  bool fail_counting(std::size_t count, std::string_view message);
  bool skip_member_key();
  bool key(std::string* out);
  bool skip_string();
  bool skip_number();
  bool string_body(std::string* out);
  bool escape(std::string* out);
  bool hex_escape(std::string* out);
  bool hex_unit(char32_t& unit);

  std::string_view text_;
  std::size_t at_ = 0;
  NestingStack nesting_;
  std::string message_;
  std::size_t count_ = 0;
};

}  // namespace gainscout
