#!/usr/bin/env bash
# The checked-in language codes are what their generator writes from iso-codes' data.
# Exit status 0: the same, 77: skipped (said why), anything else: they differ.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
data=/usr/share/iso-codes/json/iso_639-2.json
if ! command -v python3 >/dev/null || [ ! -f "$data" ]; then
  echo "skipped: no python3, or no $data (Debian's iso-codes package)" >&2
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-languages.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$repo/scripts/generate-language-codes.py" --data "$data" --output "$work/codes.hpp" ||
  exit 1
if ! diff -u "$repo/src/folder/language_codes.hpp" "$work/codes.hpp" | head -n 40 >&2 ||
  ! cmp -s "$repo/src/folder/language_codes.hpp" "$work/codes.hpp"; then
  echo "src/folder/language_codes.hpp differs; run: python3 scripts/generate-language-codes.py" >&2
  exit 1
fi
echo "src/folder/language_codes.hpp is what the generator writes from $data"
