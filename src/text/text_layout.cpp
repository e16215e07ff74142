#include "text/text_layout.hpp"

#include <algorithm>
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

}  // namespace gainscout
