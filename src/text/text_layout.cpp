#include "text/text_layout.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "text/character_properties.hpp"
#include "text/text_encoding.hpp"

namespace gainscout {
namespace {

struct Character {
  char32_t code;
  std::size_t length;
};

// The texts are UTF-8 but the author line comes from whoever built the program: an ill-formed
// sequence counts as one character of its own.
Character character_at(std::string_view text, std::size_t at) {
  std::size_t next = at;
  const char32_t code = decode_next_character(text, next).code_point;
  return {code, next - at};
}

// A piece of a line that the filling never divides, and the spaces before it (none for the
// part of a word that follows a hyphen break).
struct Piece {
  std::string_view gap;
  std::string_view text;
};

// Divides a word after each hyphen that stands between two letters or digits.
void add_word_pieces(std::string_view gap, std::string_view word, std::vector<Piece>& pieces) {
  std::size_t piece_start = 0;
  char32_t before = 0;
  for (std::size_t at = 0; at < word.size();) {
    const Character current = character_at(word, at);
    const std::size_t after = at + current.length;
    if (current.code == U'-' && is_letter_or_digit(before) && after < word.size() &&
        is_letter_or_digit(character_at(word, after).code)) {
      pieces.push_back({piece_start == 0 ? gap : std::string_view(),
                        word.substr(piece_start, after - piece_start)});
      piece_start = after;
    }
    // A mark counts with the letter or digit it sits on.
    if (!is_mark(current.code)) before = current.code;
    at = after;
  }
  pieces.push_back({piece_start == 0 ? gap : std::string_view(), word.substr(piece_start)});
}

std::string fill_line(std::string_view line, std::size_t width) {
  if (display_width(line) <= width) return std::string(line);
  const std::size_t first_word = line.find_first_not_of(' ');
  if (first_word == std::string_view::npos) return std::string(line);

  std::vector<Piece> pieces;
  std::string_view gap = line.substr(0, first_word);
  for (std::size_t at = first_word; at < line.size();) {
    const std::size_t word_end = std::min(line.find(' ', at), line.size());
    add_word_pieces(gap, line.substr(at, word_end - at), pieces);
    at = std::min(line.find_first_not_of(' ', word_end), line.size());
    gap = line.substr(word_end, at - word_end);
  }

  // The spaces before the first word indent the first line only: they are no break.
  std::string filled;
  std::size_t used = 0;
  for (const Piece& piece : pieces) {
    const std::size_t piece_width = display_width(piece.text);
    const std::size_t joined = used + display_width(piece.gap) + piece_width;
    if (filled.empty() || joined <= width) {
      filled += piece.gap;
      filled += piece.text;
      used = joined;
    } else {
      filled += '\n';
      filled += piece.text;
      used = piece_width;
    }
  }
  return filled;
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Character current = character_at(text, at);
    width += column_width(current.code);
    at += current.length;
  }
  return width;
}

std::string wrap_text(std::string_view text, std::size_t width) {
  std::string wrapped;
  while (true) {
    const std::size_t line_end = text.find('\n');
    wrapped += fill_line(text.substr(0, line_end), width);
    if (line_end == std::string_view::npos) return wrapped;
    wrapped += '\n';
    text.remove_prefix(line_end + 1);
  }
}

namespace {

std::size_t indent_of(std::string_view line) {
  return std::min(line.find_first_not_of(' '), line.size());
}

// Where the text of a line's block starts: after "2. " of a numbered item, after the run of
// spaces that ends an option's or a name's column ("-j, --jobs N    Files ..."), else at the
// line's own indent.
std::size_t hanging_indent(std::string_view line) {
  const std::size_t indent = indent_of(line);
  std::size_t digits = indent;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits > indent && line.substr(digits).starts_with(". ")) return digits + 2;
  constexpr std::size_t column_limit = 32;
  const std::size_t gap = line.find("  ", indent);
  if (gap != std::string_view::npos && gap < column_limit) {
    const std::size_t text = line.find_first_not_of(' ', gap);
    if (text != std::string_view::npos && text <= column_limit) return text;
  }
  return indent;
}

// The byte at which a line breaks to fit `width`: its last space that fits, after the hanging
// indent and after a word; none when no such space is there.
std::optional<std::size_t> break_of(std::string_view line, std::size_t hang, std::size_t width) {
  std::optional<std::size_t> found;
  for (std::size_t at = line.find(' ', hang); at != std::string_view::npos;
       at = line.find(' ', at + 1)) {
    if (display_width(line.substr(0, at)) > width) break;
    if (at > hang && line[at - 1] != ' ') found = at;
  }
  return found;
}

}  // namespace

std::string fit_to_columns(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (display_width(lines[k]) <= width) continue;
    const std::size_t hang = hanging_indent(lines[k]);
    const std::optional<std::size_t> cut = break_of(lines[k], hang, width);
    const std::size_t next_word = cut ? lines[k].find_first_not_of(' ', *cut) : 0;
    if (!cut || next_word == std::string::npos) continue;
    std::string rest = lines[k].substr(next_word);
    std::size_t head = *cut;
    while (head > 0 && lines[k][head - 1] == ' ') --head;
    lines[k].resize(head);
    const bool goes_on = k + 1 < lines.size() && indent_of(lines[k + 1]) < lines[k + 1].size() &&
                         indent_of(lines[k + 1]) == hang;
    if (goes_on) {
      lines[k + 1] = std::string(hang, ' ') + rest + " " + lines[k + 1].substr(hang);
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(k + 1),
                   std::string(hang, ' ') + rest);
    }
  }
  std::string fitted;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) fitted += '\n';
    fitted += lines[k];
  }
  return fitted;
}

}  // namespace gainscout
