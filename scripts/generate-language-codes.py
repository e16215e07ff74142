#!/usr/bin/env python3
"""Writes src/folder/language_codes.hpp, the languages that have more than one ISO 639 code,
from the iso-codes data.

    python3 scripts/generate-language-codes.py [--data FILE] [--output FILE]

FILE is Debian's iso-codes iso_639-2.json (/usr/share/iso-codes/json/iso_639-2.json, the
default); the output is src/folder/language_codes.hpp unless given. Each language with a
two-letter ISO 639-1 code gets a row of that code, its ISO 639-2 terminology code and its
bibliographic code (the same as the terminology code for all but 20).
"""

import argparse
import json
import pathlib

HERE = pathlib.Path(__file__).resolve().parent.parent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", default="/usr/share/iso-codes/json/iso_639-2.json")
    parser.add_argument("--output", default=str(HERE / "src/folder/language_codes.hpp"))
    arguments = parser.parse_args()
    languages = json.loads(pathlib.Path(arguments.data).read_text(encoding="utf-8"))["639-2"]
    rows = []
    for language in languages:
        if "alpha_2" not in language:
            continue
        terminology = language["alpha_3"]
        rows.append((language["alpha_2"], terminology, language.get("bibliographic", terminology)))
    rows.sort()
    lines = [
        "// Written by scripts/generate-language-codes.py from iso-codes' iso_639-2.json; do not",
        "// edit.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <string_view>",
        "",
        "namespace gainscout {",
        "",
        "// One language by its ISO 639-1 code, its ISO 639-2 terminology code and its ISO 639-2",
        "// bibliographic code: \"de\", \"deu\", \"ger\".",
        "struct LanguageCodes {",
        "  std::string_view two_letter;",
        "  std::string_view terminology;",
        "  std::string_view bibliographic;",
        "};",
        "",
        "// clang-format off",
        f"inline constexpr std::array<LanguageCodes, {len(rows)}> language_codes{{{{",
    ]
    lines += [f'    {{"{a}", "{t}", "{b}"}},' for a, t, b in rows]
    lines += ["}};", "// clang-format on", "", "}  // namespace gainscout", ""]
    pathlib.Path(arguments.output).write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
