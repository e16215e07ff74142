#!/usr/bin/env python3
"""Writes src/text/unicode_tables.hpp, the character tables of the quoted form and of the help
text's layout, from the Unicode Character Database.

    python3 scripts/generate-unicode-tables.py [--data DIR] [--output FILE]

DIR holds UnicodeData.txt and EastAsianWidth.txt (Debian's unicode-data package puts them in
/usr/share/unicode, the default); FILE is src/text/unicode_tables.hpp unless given. The output
depends on nothing but those two files, so that a test can regenerate it and compare.
"""

import argparse
import pathlib
import re
import sys

CODE_POINTS = 0x110000

# What the quoted form writes as \u{hex}: what does not print (controls, format characters,
# surrogates, private use, unassigned code points and non-characters, the line and paragraph
# separators) and the combining marks, which would attach themselves to the character before.
ESCAPED = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Mn", "Mc", "Me"}
# What takes no column: the marks and the format characters, all of which the quoted form
# escapes (U+200B ZERO WIDTH SPACE is Cf).
ZERO_WIDTH = {"Mn", "Mc", "Me", "Cf"}
WIDE = {"W", "F"}


def general_categories(path):
    """The general category of every code point; Cn for those that the file does not list."""
    categories = ["Cn"] * CODE_POINTS
    first_of_range = None
    with open(path, encoding="utf-8") as data:
        for line in data:
            fields = line.split(";")
            if len(fields) < 3:
                continue
            code, name, category = int(fields[0], 16), fields[1], fields[2]
            # Large blocks (ideographs, Hangul syllables, surrogates, private use) are given
            # as two lines, <..., First> and <..., Last>, for all the code points between.
            if name.endswith(", First>"):
                first_of_range = code
                continue
            if name.endswith(", Last>"):
                if first_of_range is None:
                    sys.exit(f"{path}: {name} without its First line")
                for point in range(first_of_range, code + 1):
                    categories[point] = category
                first_of_range = None
                continue
            categories[code] = category
    return categories


def east_asian_widths(path):
    """The East_Asian_Width of every code point, the @missing defaults applied first."""
    widths = ["N"] * CODE_POINTS
    entry = re.compile(r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*(\w+)")
    missing = re.compile(r"^#\s*@missing:\s*(.*)$")
    defaults, explicit = [], []
    with open(path, encoding="utf-8") as data:
        for line in data:
            default = missing.match(line)
            if default:
                match = entry.match(default.group(1))
                if match:
                    defaults.append(match)
                continue
            match = entry.match(line)
            if match:
                explicit.append(match)
    for match in defaults + explicit:
        first = int(match.group(1), 16)
        last = int(match.group(2) or match.group(1), 16)
        widths[first : last + 1] = [match.group(3)] * (last - first + 1)
    return widths


def unicode_version(path):
    with open(path, encoding="utf-8") as data:
        match = re.match(r"#\s*EastAsianWidth-(\d+\.\d+\.\d+)\.txt", data.readline())
    if not match:
        sys.exit(f"{path}: no version on the first line")
    return match.group(1)


def runs(values):
    """(first code point, value) where the value changes, from U+0000 on."""
    found = []
    for point, value in enumerate(values):
        if not found or found[-1][1] != value:
            found.append((point, value))
    return found


def lines_of(items, indent="    ", width=100):
    lines, line = [], indent
    for item in items:
        if len(line) + len(item) + 1 > width and line.strip():
            lines.append(line.rstrip())
            line = indent
        line += item + " "
    if line.strip():
        lines.append(line.rstrip())
    return "\n".join(lines)


def render(categories, widths, version):
    escaped = [category in ESCAPED for category in categories]
    # The bounds start with an escaped run (U+0000 is Cc), so even entries open escaped runs.
    assert escaped[0]
    escape_bounds = [point for point, _ in runs(escaped)]

    def columns(point):
        if categories[point] in ZERO_WIDTH:
            return 0
        return 2 if widths[point] in WIDE else 1

    def letter_class(point):
        group = categories[point][0]
        if group in "LN":
            return 1
        return 2 if group == "M" else 0

    column_runs = runs(columns(point) for point in range(CODE_POINTS))
    letter_runs = runs(letter_class(point) for point in range(CODE_POINTS))

    hex_bounds = lines_of(f"0x{point:X}," for point in escape_bounds)
    hex_columns = lines_of(f"{{0x{point:X}, {value}}}," for point, value in column_runs)
    hex_letters = lines_of(f"{{0x{point:X}, {value}}}," for point, value in letter_runs)
    return f"""\
// Generated by scripts/generate-unicode-tables.py from the Unicode {version} character database
// (UnicodeData.txt and EastAsianWidth.txt). Do not edit: change the script and run it again.
#pragma once

#include <cstdint>

namespace gainscout::unicode_tables {{

inline constexpr char unicode_version[] = "{version}";

// The characters that the quoted form writes as \\u{{hex}}, by general category: Cc, Cf, Cs, Co,
// Cn (unassigned, including the non-characters), Zl, Zp, Mn, Mc and Me. The escaped and the
// printed characters take turns: those from an even entry up to the next odd one are escaped,
// those from an odd entry up to the next even one are printed.
// clang-format off
inline constexpr char32_t escape_bounds[] = {{
{hex_bounds}
}};
// clang-format on

// Each entry starts a run of code points of one width in terminal columns, which lasts up to
// the next entry: 0 for the marks and format characters (Mn, Mc, Me, Cf), which the quoted form
// escapes; 2 for East Asian Width W and F; 1 for everything else.
struct ColumnRun {{
  char32_t first;
  std::uint8_t columns;
}};
// clang-format off
inline constexpr ColumnRun column_runs[] = {{
{hex_columns}
}};
// clang-format on

// Letters and digits (general categories L* and N*) and marks (M*), for telling where a word
// may break, in runs as in column_runs: 1 for a letter or digit, 2 for a mark, 0 for the rest.
struct LetterRun {{
  char32_t first;
  std::uint8_t letter_class;
}};
// clang-format off
inline constexpr LetterRun letter_runs[] = {{
{hex_letters}
}};
// clang-format on

}}  // namespace gainscout::unicode_tables
"""


def main():
    repo = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data", type=pathlib.Path, default=pathlib.Path("/usr/share/unicode"))
    parser.add_argument(
        "--output", type=pathlib.Path, default=repo / "src" / "text" / "unicode_tables.hpp"
    )
    options = parser.parse_args()
    categories = general_categories(options.data / "UnicodeData.txt")
    widths = east_asian_widths(options.data / "EastAsianWidth.txt")
    version = unicode_version(options.data / "EastAsianWidth.txt")
    options.output.write_text(render(categories, widths, version), encoding="utf-8")


if __name__ == "__main__":
    main()
