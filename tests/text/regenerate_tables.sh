#!/usr/bin/env bash
# The checked-in Unicode tables are what their generator writes from the data on this machine:
# runs scripts/generate-unicode-tables.py into a temporary directory and compares byte for byte.
# Data of another Unicode version than the tables were made from is skipped, not compared.
#
# regenerate_tables.sh [DATA_DIR]
# Exit status 0: the same, 77: skipped (said why), anything else: they differ.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
data=${1:-/usr/share/unicode}
checked_in="$repo/src/text/unicode_tables.hpp"

if ! command -v python3 >/dev/null; then
  echo "skipped: no python3 to run the generator" >&2
  exit 77
fi
for file in UnicodeData.txt EastAsianWidth.txt; do
  if [ ! -f "$data/$file" ]; then
    echo "skipped: no $data/$file (Debian's unicode-data package)" >&2
    exit 77
  fi
done

# The tables are compared only with the data they were made from: another Unicode version
# changes them with no change to the code (a newer distribution ships newer data). The
# generator reads the version where this reads it, from EastAsianWidth.txt's first line.
made_from=$(sed -n 's/^inline constexpr char unicode_version\[\] = "\(.*\)";$/\1/p' "$checked_in")
if [ -z "$made_from" ]; then
  echo "src/text/unicode_tables.hpp names no unicode_version" >&2
  exit 1
fi
installed=$(sed -n '1s/^#[[:space:]]*EastAsianWidth-\([0-9.]*\)\.txt.*/\1/p' "$data/EastAsianWidth.txt")
if [ -n "$installed" ] && [ "$installed" != "$made_from" ]; then
  echo "skipped: src/text/unicode_tables.hpp was made from Unicode $made_from, $data holds" \
    "Unicode $installed" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-tables.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$repo/scripts/generate-unicode-tables.py" --data "$data" \
  --output "$work/unicode_tables.hpp" || exit 1
if ! cmp -s "$checked_in" "$work/unicode_tables.hpp"; then
  echo "src/text/unicode_tables.hpp differs from what the generator writes from $data:" >&2
  diff -u "$checked_in" "$work/unicode_tables.hpp" | head -n 40 >&2
  echo "Run: python3 scripts/generate-unicode-tables.py" >&2
  exit 1
fi
echo "src/text/unicode_tables.hpp is what the generator writes from $data"
