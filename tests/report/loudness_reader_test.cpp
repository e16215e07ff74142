#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report/loudness_reader.hpp"

namespace gainscout {
namespace {

using namespace std::string_literals;

// The five members with short values; a row that fails inside or after them counts columns
// from its own text.
const std::string five =
    R"("input_i":"1","input_tp":"2","input_lra":"3","input_thresh":"4","target_offset":"5")";

struct Failure {
  std::string text;
  std::string message;
  std::uint64_t line;
  std::uint64_t column;
};

// Keeps the million-bracket rows readable in a failure.
std::string shown(const std::string& text) {
  return text.size() <= 200
             ? text
             : text.substr(0, 200) + "... (" + std::to_string(text.size()) + " bytes)";
}

// "message at line:column", so that a failing row shows all three at once.
std::string outcome(const std::string& text) {
  auto result = parse_loudness(text);
  if (result) return "read";
  const ReportReadError& error = result.error();
  return error.message + " at " + std::to_string(error.line) + ":" + std::to_string(error.column);
}

void expect_failures(const std::vector<Failure>& rows) {
  for (const Failure& row : rows) {
    EXPECT_EQ(outcome(row.text),
              row.message + " at " + std::to_string(row.line) + ":" + std::to_string(row.column))
        << "text: " << shown(row.text);
  }
}

void expect_loudness(const std::string& text, const Loudness& expected) {
  auto result = parse_loudness(text);
  ASSERT_TRUE(result) << "text: " << shown(text) << "\n" << result.error().display();
  const Loudness& loudness = result.value();
  EXPECT_EQ(loudness.input_i, expected.input_i) << shown(text);
  EXPECT_EQ(loudness.input_tp, expected.input_tp) << shown(text);
  EXPECT_EQ(loudness.input_lra, expected.input_lra) << shown(text);
  EXPECT_EQ(loudness.input_thresh, expected.input_thresh) << shown(text);
  EXPECT_EQ(loudness.target_offset, expected.target_offset) << shown(text);
}

const Loudness one_to_five{"1", "2", "3", "4", "5"};

TEST(ParseLoudness, ReadsTheObjectFormWhateverSurroundsTheFiveKeys) {
  for (
      const std::string& text : {
          "{" + five + "}",
          // Any order.
          R"({"target_offset":"5","input_thresh":"4","input_lra":"3","input_tp":"2","input_i":"1"})"s,
          // Other keys of every type, one of them twice, before, between and after.
          R"({"output_i":-16.03,"x":[1,[2,{"y":null}],"z"],"input_i":"1","x":{"a":{"b":[]}},)"
          R"("input_tp":"2","t":true,"f":false,"n":null,"input_lra":"3","s":"\"\\\/\b\f\n\r\t\u00e9",)"
          R"("input_thresh":"4","e":-0.5e+10,"target_offset":"5","last":{}})"s,
          // Whitespace is space, tab, line feed and carriage return, between any tokens.
          " \t\r\n{ \t\r\n\"input_i\" \t\r\n: \t\r\n\"1\" \t\r\n, "
          "\"input_tp\":\"2\",\"input_lra\":\"3\","
          "\"input_thresh\":\"4\",\"target_offset\":\"5\" \t\r\n} \t\r\n"s,
      }) {
    expect_loudness(text, one_to_five);
  }
}

TEST(ParseLoudness, ReadsTheArrayFormInFieldOrder) {
  expect_loudness(R"([ "1", "2" ,"3","4",	"5" ])", one_to_five);
}

TEST(ParseLoudness, KeepsValuesAsDecodedTextsWithoutLookingAtThem) {
  // A hex escape for the minus sign, an escaped slash, the empty text, a colon and a space.
  expect_loudness(
      R"({"input_i":"\u002d21.75","input_tp":"a\/b","input_lra":"","input_thresh":"x: y",)"
      R"("target_offset":"abc"})",
      Loudness{"-21.75", "a/b", "", "x: y", "abc"});
  // Escapes of every kind, a surrogate pair, text already in UTF-8, and a NUL by escape.
  expect_loudness(R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC\ud83d\ude00", "é€😀", "\u0000", "'"])",
                  Loudness{"\"\\/\b\f\n\r\t", "é€😀", "é€😀", "\0"s, "'"});
  // Hex digits of either case, every letter of them.
  expect_loudness(R"(["\u00aa\u00AA", "\u00bb\u00cc", "\u00dd\u00ee", "\u00ff\u00fF", "\u0aBc"])",
                  Loudness{"ªª", "»Ì", "Ýî", "ÿÿ", "\xE0\xAA\xBC"});
  // A key written with escapes is the same key.
  expect_loudness(R"({"input\u005fi":"1","\u0069nput_tp":"2","input_lra":"3","input_thresh":"4",)"
                  R"("target_offset":"5"})",
                  one_to_five);
}

// The analysis pass says "linear" only for an input shorter than 3 s; the key is skipped like
// any other, and only its exact text counts.
TEST(ParseLoudness, TellsWhetherTheReportSaysLinear) {
  struct Row {
    std::string members;
    bool says_linear;
  };
  for (const Row& row : std::vector<Row>{
           {R"("normalization_type" : "linear",)", true},
           {R"("normalization_type":"dynamic",)", false},
           {"", false},
           {R"("normalization_type":"Linear",)", false},
           {R"("normalization_type":"\u006cinear",)", false},
           {R"("normalization_type":["linear"],)", false},
           {R"("normalization_type":1,)", false},
           // Given twice, the last one counts.
           {R"("normalization_type":"dynamic","normalization_type":"linear",)", true},
           {R"("normalization_type":"linear","normalization_type":null,)", false},
       }) {
    auto loudness = parse_loudness("{" + row.members + five + "}");
    ASSERT_TRUE(loudness) << row.members << ": " << loudness.error().display();
    EXPECT_EQ(loudness.value().report_says_linear, row.says_linear) << row.members;
    EXPECT_EQ(loudness.value().input_i, "1") << row.members;
  }
  EXPECT_FALSE(parse_loudness(R"(["1","2","3","4","5"])").value().report_says_linear);
  // Its value is checked as strictly as any skipped value.
  EXPECT_EQ(
      parse_loudness("{\"normalization_type\":\"lin\tear\"," + five + "}").error().display(),
      R"(Error("control character (\\u0000-\\u001F) found while parsing a string", line: 1, column: 26))");
}

TEST(ParseLoudness, ValidatesSkippedValuesOfAnyDepthWithoutRecursion) {
  const std::string deep(1'000'000, '[');
  expect_loudness(R"({"x":)" + deep + std::string(1'000'000, ']') + "," + five + "}", one_to_five);
  std::string objects;
  for (int i = 0; i < 200'000; ++i) objects += R"({"a":)";
  objects += "1" + std::string(200'000, '}');
  expect_loudness("{" + five + R"(,"x":)" + objects + "}", one_to_five);

  // A line of a million "[" as the value of another key, with the rest of the report after it.
  expect_failures({
      {"{" + five + ",\"x\":" + deep + "\n}", "expected value", 2, 1},
      {"{" + five + ",\"x\":" + deep, "EOF while parsing a list", 1, 1'000'089},
      {"{\"x\":" + deep + "\n" + five + "}", "expected `,` or `]`", 2, 10},
  });
}

TEST(ParseLoudness, TopLevelValuesOtherThanTheRecord) {
  expect_failures({
      {"", "EOF while parsing a value", 1, 0},
      {" \t\n ", "EOF while parsing a value", 2, 1},
      {"x", "expected value", 1, 1},
      {"  ]", "expected value", 1, 3},
      {R"("a")", R"(invalid type: string "a", expected struct Loudness)", 1, 3},
      {"\"a\"\n\n\n\n\n\n\n\n\n\n\n", R"(invalid type: string "a", expected struct Loudness)", 1,
       3},
      // The description holds the string in quoted form.
      {R"("it's \"q\"\t\\")", R"(invalid type: string "it\'s \"q\"\t\\", expected struct Loudness)",
       1, 16},
      {"5", "invalid type: integer `5`, expected struct Loudness", 1, 1},
      {" -12 ", "invalid type: integer `-12`, expected struct Loudness", 1, 4},
      {"true", "invalid type: boolean `true`, expected struct Loudness", 1, 4},
      {"false", "invalid type: boolean `false`, expected struct Loudness", 1, 5},
      {"null", "invalid type: null, expected struct Loudness", 1, 4},
      {"1e999", "number out of range", 1, 5},
      {"-", "EOF while parsing a value", 1, 1},
      {"tr", "EOF while parsing a value", 1, 2},
      {"nul", "EOF while parsing a value", 1, 3},
      {"trUe", "expected ident", 1, 3},
      {"fals", "EOF while parsing a value", 1, 4},
      {"\"abc", "EOF while parsing a string", 1, 4},
      // A malformed token fails with its own message, not the invalid-type one.
      {"01", "invalid number", 1, 1},
  });
}

TEST(ParseLoudness, ObjectFormStructure) {
  expect_failures({
      {"{", "EOF while parsing an object", 1, 1},
      {"{ ", "EOF while parsing an object", 1, 2},
      {"{,}", "key must be a string", 1, 2},
      {"{5:1}", "key must be a string", 1, 2},
      {"{'input_i':'1'}", "key must be a string", 1, 2},
      {R"({"input_i")", "EOF while parsing an object", 1, 10},
      {R"({"input_i" "1")", "expected `:`", 1, 12},
      {R"({"x" 1)", "expected `:`", 1, 6},
      {R"({"input_i":)", "EOF while parsing a value", 1, 11},
      {R"({"input_i":})", "expected value", 1, 12},
      {R"({"input_i":"1")", "EOF while parsing an object", 1, 14},
      {R"({"input_i":"1" "input_tp")", "expected `,` or `}`", 1, 16},
      {R"({"x":1 2})", "expected `,` or `}`", 1, 8},
      {R"({"x":1])", "expected `,` or `}`", 1, 7},
      {R"({"x":1,)", "EOF while parsing a value", 1, 7},
      {R"({"x":1, })", "trailing comma", 1, 9},
      {R"({"x":1,2})", "key must be a string", 1, 8},
      {R"({"x":1,,})", "key must be a string", 1, 8},
      {"{" + five + "}x", "trailing characters", 1, 86},
      {"{" + five + "}\n\n  {}", "trailing characters", 3, 3},
      {"{" + five + "} \t\r\n/", "trailing characters", 2, 1},
  });
}

TEST(ParseLoudness, MissingAndDuplicateFields) {
  expect_failures({
      {"{}", "missing field `input_i`", 1, 2},
      {"{ \n }", "missing field `input_i`", 2, 2},
      // The first missing field in field order is named, at the closing brace.
      {R"({"input_i":"1","input_tp":"2","input_thresh":"4"})", "missing field `input_lra`", 1, 49},
      {R"({"target_offset":"5","input_thresh":"4","input_lra":"3","input_tp":"2"})",
       "missing field `input_i`", 1, 71},
      {R"({"input_i":"1","INPUT_TP":"2"})", "missing field `input_tp`", 1, 30},
      // A repeated key fails before its colon, even with the same value.
      {R"({"input_tp":"2","input_tp":"2"})", "duplicate field `input_tp`", 1, 26},
      {"{" + five + R"(,"target_offset" :"5"})", "duplicate field `target_offset`", 1, 101},
      {"{\"input_i\":\"1\",\"input_i\"\n  :", "duplicate field `input_i`", 2, 2},
      // Before its value is looked at.
      {R"({"input_i":"1","input_i":{)", "duplicate field `input_i`", 1, 24},
      // At the end when only whitespace follows the repeated key.
      {"{\"input_i\":\"1\",\"input_i\" \n", "duplicate field `input_i`", 2, 0},
      // The same key written with an escape.
      {R"({"input_i":"1","input_\u0069":"1"})", "duplicate field `input_i`", 1, 29},
      // Other keys may repeat.
      {R"({"x":1,"x":2})", "missing field `input_i`", 1, 13},
  });
}

TEST(ParseLoudness, ValuesOfTheFiveKeysMustBeStrings) {
  expect_failures({
      {R"({"input_i":5})", "invalid type: integer `5`, expected a string", 1, 12},
      {R"({"input_i":null})", "invalid type: null, expected a string", 1, 15},
      {R"({"input_i":true})", "invalid type: boolean `true`, expected a string", 1, 15},
      {R"({"input_i":false})", "invalid type: boolean `false`, expected a string", 1, 16},
      // An array or object is not entered: the position is before its bracket.
      {R"({"input_i":["1"]})", "invalid type: sequence, expected a string", 1, 11},
      {R"({"input_i": {"a":1}})", "invalid type: map, expected a string", 1, 12},
      {R"({"input_i":[)", "invalid type: sequence, expected a string", 1, 11},
      {R"({"input_i":x})", "expected value", 1, 12},
      {R"({"input_i":,})", "expected value", 1, 12},
      {R"({"input_i":nul})", "expected ident", 1, 15},
      {R"({"input_i":nu)", "EOF while parsing a value", 1, 13},
      {R"({"input_i":"1",)"s + "\n\t\"input_tp\":\n\t[]",
       "invalid type: sequence, expected a string", 3, 1},
  });
}

TEST(ParseLoudness, DescribesNumbersFoundInPlaceOfAString) {
  const auto in_place = [](const std::string& number) { return "[" + number + "]"; };
  const auto message = [](const std::string& description) {
    return "invalid type: " + description + ", expected a string";
  };
  const std::string zeros308(308, '0');
  const std::string zeros499(499, '0');
  const std::string zeros500(500, '0');
  expect_failures({
      // Integers within the 64-bit ranges, in plain decimal; minus zero shows as 0.
      {in_place("0"), message("integer `0`"), 1, 2},
      {in_place("-0"), message("integer `0`"), 1, 3},
      {in_place("18446744073709551615"), message("integer `18446744073709551615`"), 1, 21},
      {in_place("-9223372036854775808"), message("integer `-9223372036854775808`"), 1, 21},
      // One past those ranges, and numbers with a fraction or an exponent, are floating point,
      // written by the shortest digits that read back as the same binary64 value.
      {in_place("18446744073709551616"), message("floating point `18446744073709552000`"), 1, 21},
      {in_place("-9223372036854775809"), message("floating point `-9223372036854776000`"), 1, 21},
      {in_place("100000000000000000000000"), message("floating point `100000000000000000000000`"),
       1, 25},
      {R"({"input_i": -23.5 })", message("floating point `-23.5`"), 1, 17},
      {in_place("1e2"), message("floating point `100`"), 1, 4},
      {in_place("1.0"), message("floating point `1`"), 1, 4},
      {in_place("0.1"), message("floating point `0.1`"), 1, 4},
      {in_place("-1.5E-3"), message("floating point `-0.0015`"), 1, 8},
      {in_place("1" + zeros308), message("floating point `1" + zeros308 + "`"), 1, 310},
      // Too small for binary64 becomes zero; that is no failure.
      {in_place("1e-400"), message("floating point `0`"), 1, 7},
      {in_place("1000e-330"), message("floating point `0`"), 1, 10},
      // Too large in magnitude for binary64.
      {in_place("1" + zeros308 + "0"), "number out of range", 1, 311},
      {in_place("-1e309"), "number out of range", 1, 7},
      {in_place("0.1e310"), "number out of range", 1, 8},
      {in_place("1.8e308"), "number out of range", 1, 8},
      {in_place("1e99999999999999999999999"), "number out of range", 1, 26},
      // The library says "out of range" for both too large and too small; the digits and the
      // exponent together tell which. 500 digits with e-100 are 1e399; a 1 after 500 zeros
      // below the point, with e100, is 1e-401.
      {in_place("1" + zeros499 + "e-100"), "number out of range", 1, 506},
      {in_place("0." + zeros500 + "1e100"), message("floating point `0`"), 1, 508},
  });
}

TEST(ParseLoudness, MalformedNumbersFailWithinTheNumber) {
  expect_failures({
      // Read numbers: the minus sign alone at the end is a value cut short.
      {"[-", "EOF while parsing a value", 1, 2},
      {"[-x", "invalid number", 1, 2},
      {"[-]", "invalid number", 1, 2},
      {"[01", "invalid number", 1, 2},
      {"[-01]", "invalid number", 1, 3},
      {"[1.]", "invalid number", 1, 3},
      {"[1.", "invalid number", 1, 3},
      {"[1.e5]", "invalid number", 1, 3},
      {"[1e]", "invalid number", 1, 3},
      {"[1E+", "invalid number", 1, 4},
      {"[.5]", "expected value", 1, 2},
      {"[+5]", "expected value", 1, 2},
      // Skipped numbers follow the same grammar; they are not converted, so size is no limit.
      {R"({"x":-)", "invalid number", 1, 6},
      {R"({"x":-a})", "invalid number", 1, 6},
      {R"({"x":00})", "invalid number", 1, 6},
      {R"({"x":2.})", "invalid number", 1, 7},
      {R"({"x":2e-})", "invalid number", 1, 8},
      {R"({"x":.5})", "expected value", 1, 6},
      {R"({"x":1e999999999,"y":)" + std::string(1000, '9') + "}", "missing field `input_i`", 1,
       1022},
  });
}

TEST(ParseLoudness, StringsThatAreRead) {
  expect_failures({
      // A raw control character, tab and line feed included, at that byte.
      {"[\"a\tb\"]", "control character (\\u0000-\\u001F) found while parsing a string", 1, 4},
      {"[\"a\nb\"]", "control character (\\u0000-\\u001F) found while parsing a string", 2, 0},
      {"{\"in\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 5},
      {"[\"\0\"]"s, "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
      {R"(["a\x"])", "invalid escape", 1, 5},
      {R"(["a\U0041"])", "invalid escape", 1, 5},
      {R"(["\u12G4"])", "invalid escape", 1, 7},
      {R"(["\u 123"])", "invalid escape", 1, 5},
      {R"(["\u12)", "EOF while parsing a string", 1, 6},
      {R"(["\)", "EOF while parsing a string", 1, 3},
      {R"(["abc)", "EOF while parsing a string", 1, 5},
      // Surrogates: a trailing one alone, or a leading one without its partner.
      {R"(["\uDC00"])", "lone leading surrogate in hex escape", 1, 8},
      {R"(["\udfff"])", "lone leading surrogate in hex escape", 1, 8},
      {R"(["\uD800\u0041"])", "lone leading surrogate in hex escape", 1, 14},
      {R"(["\uDBFF\uD800"])", "lone leading surrogate in hex escape", 1, 14},
      {R"(["\uD800x"])", "unexpected end of hex escape", 1, 9},
      {R"(["\uD800"])", "unexpected end of hex escape", 1, 9},
      {R"(["\uD800\n"])", "unexpected end of hex escape", 1, 10},
      {R"(["\uD800)", "EOF while parsing a string", 1, 8},
      {R"(["\uD800\)", "EOF while parsing a string", 1, 9},
      {R"(["\uD800\uDC0)", "EOF while parsing a string", 1, 13},
      {R"(["\uD800\uDC0x"])", "invalid escape", 1, 14},
  });
}

TEST(ParseLoudness, StringsThatAreSkipped) {
  expect_failures({
      // The same messages, but a control character is placed before its byte.
      {"{\"x\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string", 1,
       7},
      {"{\"x\":[\"\n\"]}", "control character (\\u0000-\\u001F) found while parsing a string", 1,
       7},
      {"{\"x\":{\"k\x1f\":1}}", "control character (\\u0000-\\u001F) found while parsing a string",
       1, 8},
      {R"({"x":"\q"})", "invalid escape", 1, 8},
      {R"({"x":"\u00g0"})", "invalid escape", 1, 11},
      {R"({"x":"\uDC00"})", "lone leading surrogate in hex escape", 1, 12},
      {R"({"x":"\uD800\uD800"})", "lone leading surrogate in hex escape", 1, 18},
      {R"({"x":"\uD800a"})", "unexpected end of hex escape", 1, 13},
      {R"({"x":"\uD800\t"})", "unexpected end of hex escape", 1, 14},
      {R"({"x":"\uD83D\uDE00","y":"\u00e9")", "EOF while parsing an object", 1, 32},
      {R"({"x":"abc)", "EOF while parsing a string", 1, 9},
      {R"({"x":"\u00)", "EOF while parsing a string", 1, 10},
  });
}

TEST(ParseLoudness, SkippedValuesMustBeWellFormed) {
  expect_failures({
      {R"({"x":)", "EOF while parsing a value", 1, 5},
      {R"({"x":})", "expected value", 1, 6},
      {R"({"x":'a'})", "expected value", 1, 6},
      {R"({"x":nul)", "EOF while parsing a value", 1, 8},
      {R"({"x":nulL})", "expected ident", 1, 9},
      {R"({"x":tru)", "EOF while parsing a value", 1, 8},
      {R"({"x":True})", "expected value", 1, 6},
      {R"({"x":fa1se})", "expected ident", 1, 8},
      // Arrays.
      {R"({"x":[)", "EOF while parsing a list", 1, 6},
      {R"({"x":[1)", "EOF while parsing a list", 1, 7},
      {R"({"x":[1,)", "EOF while parsing a value", 1, 8},
      {R"({"x":[1,])", "expected value", 1, 9},
      {R"({"x":[,1])", "expected value", 1, 7},
      {R"({"x":[1 2])", "expected `,` or `]`", 1, 9},
      {R"({"x":[1}})", "expected `,` or `]`", 1, 8},
      {R"({"x":[[]]]})", "expected `,` or `}`", 1, 10},
      // Objects.
      {R"({"x":{)", "EOF while parsing an object", 1, 6},
      {R"({"x":{"a")", "EOF while parsing an object", 1, 9},
      {R"({"x":{"a":1)", "EOF while parsing an object", 1, 11},
      {R"({"x":{"a":1,)", "EOF while parsing an object", 1, 12},
      {R"({"x":{"a":)", "EOF while parsing a value", 1, 10},
      {R"({"x":{1:2}})", "key must be a string", 1, 7},
      {R"({"x":{"a":1,}})", "key must be a string", 1, 13},
      {R"({"x":{"a" 1}})", "expected `:`", 1, 11},
      {R"({"x":{"a":1 "b":2}})", "expected `,` or `}`", 1, 13},
      {R"({"x":[{"a":1]})", "expected `,` or `}`", 1, 13},
  });
}

TEST(ParseLoudness, ArrayFormStructure) {
  expect_failures({
      {"[", "EOF while parsing a list", 1, 1},
      {"[]", "invalid length 0, expected struct Loudness with 5 elements", 1, 2},
      {R"(["1","2","3"])", "invalid length 3, expected struct Loudness with 5 elements", 1, 13},
      {R"(["1","2","3","4" ])", "invalid length 4, expected struct Loudness with 5 elements", 1,
       18},
      {R"(["1","2","3")", "EOF while parsing a list", 1, 12},
      {"[,", "expected value", 1, 2},
      {R"(["1",])", "trailing comma", 1, 6},
      {R"(["1", )", "EOF while parsing a value", 1, 6},
      {R"(["1" "2"])", "expected `,` or `]`", 1, 6},
      {R"(["1"}])", "expected `,` or `]`", 1, 5},
      {R"(["1",5])", "invalid type: integer `5`, expected a string", 1, 6},
      {R"([["1"]])", "invalid type: sequence, expected a string", 1, 1},
      // After the fifth element only the closing bracket may come.
      {R"(["1","2","3","4","5")", "EOF while parsing a list", 1, 20},
      {R"(["1","2","3","4","5","6"])", "trailing characters", 1, 22},
      {R"(["1","2","3","4","5", ])", "trailing comma", 1, 23},
      {R"(["1","2","3","4","5",)", "trailing characters", 1, 21},
      {R"(["1","2","3","4","5" x])", "trailing characters", 1, 22},
      {R"(["1","2","3","4","5"]])", "trailing characters", 1, 22},
  });
}

TEST(ParseLoudness, PositionsCountBytesFromTheStartOfTheReport) {
  expect_failures({
      // Columns count bytes of UTF-8, not characters: "é" is two and U+FFFD three.
      {"{\"é\":1,\"\xEF\xBF\xBD\":2 x", "expected `,` or `}`", 1, 17},
      {"{\n\t\"é\": \"1\",\n\t\"x\" = 2\n}", "expected `:`", 3, 6},
      // At a line feed: the next line, column 0.
      {"{\n\"input_i\":\n\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string", 4, 0},
      // At the end of a report whose last line is empty: line 12, column 0.
      {"{\n\n\n\n\n\n\n\n\n\n\n", "EOF while parsing an object", 12, 0},
      {"{\r\n\"x\":\r\n", "EOF while parsing a value", 3, 0},
  });
}

TEST(ReportReadError, DisplaysTheMessageInQuotedForm) {
  EXPECT_EQ((ReportReadError{"expected `,` or `}`", 3, 14}).display(),
            R"(Error("expected `,` or `}`", line: 3, column: 14))");
  // The string description is quoted once in the message and once more in the display form.
  auto result = parse_loudness(R"("it's \"a\"\\")");
  ASSERT_FALSE(result);
  EXPECT_EQ(
      result.error().display(),
      R"(Error("invalid type: string \"it\\\'s \\\"a\\\"\\\\\", expected struct Loudness", line: 1, column: 14))");
  EXPECT_EQ(
      parse_loudness("[\"\t").error().display(),
      R"(Error("control character (\\u0000-\\u001F) found while parsing a string", line: 1, column: 3))");
}

}  // namespace
}  // namespace gainscout
