#!/usr/bin/env bash
# Checks the manual page of gainscout-folder against its help text: the synopsis is the usage
# line, every option of the help is an entry under OPTIONS and there is no other, the presets are
# the same with the same targets, and the list of media extensions and the summary line are the
# same.
#
# check_man_page.sh PAGE GAINSCOUT_FOLDER
# Exit status 0: passed, 77: skipped (said why), anything else: failed.
set -euo pipefail

page=$1
program=$2
failures=0

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
mismatch() {
  echo "MISMATCH: $*" >&2
  failures=$((failures + 1))
}

command -v groff >/dev/null || {
  echo "SKIPPED: groff is not installed (Debian package groff-base)" >&2
  exit 77
}
[ -f "$page" ] || fail "no manual page at $page"
help=$("$program" --help) || fail "$program --help ended with status $?"

# The page as plain text, as tests/packaging/check_man_page.sh reads gainscout's.
text=$(groff -man -Tutf8 -ww "$page" 2>/dev/null |
  sed -e 's/.\x08//g' -e 's/\x1b\[[0-9;]*m//g' -e 's/−/-/g' -e "s/[‘’]/'/g")
section() {  # section NAME: the lines of one section
  awk -v name="$1" '/^[A-Z][A-Z ]*$/ { inside = ($0 == name); next } inside' <<<"$text"
}
# Joins lines into one with single spaces; a word that groff divided at a line end is joined.
flatten() {
  awk '{ sub(/^ +/, ""); sub(/ +$/, "") } $0 == "" { next }
       { text = text (text == "" || joined ? "" : " ") $0; joined = sub(/‐$/, "", text) }
       END { gsub(/ +/, " ", text); print text }'
}

usage=$(awk '/^usage: / { sub(/^usage: /, ""); print; more = 1; next } more && /^       gainscout-folder / { sub(/^ +/, ""); print; next } { more = 0 }' <<<"$help" | flatten)
synopsis=$(section SYNOPSIS | flatten)
[ "$synopsis" = "$usage" ] || mismatch "the synopsis is '$synopsis', the usage '$usage'"

# The options: the tags of the help's rows ("-j, --jobs N"), the entries of OPTIONS at its indent.
help_tags=$(awk '/^OPTIONS:$/ { inside = 1; next } inside && /^$/ { exit }
  inside && /^    -/ { sub(/^    /, ""); sub(/  .*/, ""); print }' <<<"$help" | sort)
page_tags=$(section OPTIONS | sed -nE 's/^ {7}(-[^ ].*)$/\1/p' | sed 's/  .*//' | sort)
[ -n "$help_tags" ] || fail "no options in the help text"
[ "$help_tags" = "$page_tags" ] ||
  mismatch "the options of the help:"$'\n'"$help_tags"$'\n'"and of the page:"$'\n'"$page_tags"

# The presets: "NAME I x, TP y: source" in both.
# A preset that the help wraps goes on under its first word.
help_presets=$(awk '/Presets:$/ { inside = 1; next } inside && /^$/ { exit } inside' <<<"$help" |
  awk '/^                 / { sub(/^ +/, ""); line = line " " $0; next }
    { if (line != "") print line; line = $0 } END { if (line != "") print line }' |
  sed -E 's/^ +//; s/ +/ /g')
# An entry that groff wraps goes on at a deeper indent.
page_presets=$(section PRESETS | awk 'NF == 0 { next }
  /^        / { sub(/^ +/, ""); line = line " " $0; next }
  { if (line != "") print line; line = $0 } END { if (line != "") print line }' |
  sed -E 's/^ +//; s/ +/ /g')
[ "$help_presets" = "$page_presets" ] ||
  mismatch "the presets of the help:"$'\n'"$help_presets"$'\n'"and of the page:"$'\n'"$page_presets"

extensions=$(grep -A1 '^Media files are those with one of these extensions' <<<"$help" | sed -n 2p |
  flatten)
page_extensions=$(section "MEDIA FILES" | awk '/these extensions, in any case:/ { inside = 1; next }
  inside && /^ *$/ && text != "" { exit } inside { text = text $0 "\n" }
  END { printf "%s", text }' | flatten)
[ "$extensions" = "$page_extensions" ] ||
  mismatch "the media extensions of the help: '$extensions', of the page: '$page_extensions'"

# The summary, with its counts as letters in the help and as numbers in the page's example.
summary=$(sed -n 's/^ *\(gainscout-folder: D done.*\)$/\1/p' <<<"$help" | sed 's/\b[A-Z]\b/N/g')
page_summary=$(section OUTPUT | sed -n 's/^ *\(gainscout-folder: [0-9].*\)$/\1/p' |
  sed 's/[0-9][0-9]*/N/g')
if [ -z "$summary" ] || [ "$summary" != "$page_summary" ]; then
  mismatch "the summary of the help: '$summary', of the page: '$page_summary'"
fi

[ "$failures" -eq 0 ] || fail "$failures differences"
echo "the manual page of gainscout-folder agrees with its help text"
