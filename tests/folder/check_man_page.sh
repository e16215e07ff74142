#!/usr/bin/env bash
# Checks the manual page's section on gainscout-folder against the script's help text, and the
# Windows script's lists against the bash script's: the synopsis is the usage line, every option
# of the help is an entry of the section and the section has no other, the list of media
# extensions and the summary line are the same, and gainscout-folder.cmd takes the same media
# extensions and writes the same containers without video.
#
# check_man_page.sh PAGE GAINSCOUT_FOLDER GAINSCOUT_FOLDER_CMD
# Exit status 0: passed, 77: skipped (said why), anything else: failed.
set -euo pipefail

page=$1
script=$2
cmd_script=$3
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
help=$("$script" --help) || fail "$script --help ended with status $?"

# The section as plain text, as tests/packaging/check_man_page.sh reads the page.
section=$(groff -man -Tutf8 -ww "$page" 2>/dev/null |
  sed -e 's/.\x08//g' -e 's/\x1b\[[0-9;]*m//g' -e 's/−/-/g' -e "s/[‘’]/'/g" |
  awk '/^[A-Z][A-Z ]*$/ { inside = ($0 == "A FOLDER OF FILES"); next } inside')
[ -n "$section" ] || fail "no section A FOLDER OF FILES in $page"
# Joins lines into one with single spaces; a word that groff divided at a line end is joined.
flatten() {
  awk '{ sub(/^ +/, ""); sub(/ +$/, "") } $0 == "" { next }
       { text = text (text == "" || joined ? "" : " ") $0; joined = sub(/‐$/, "", text) }
       END { gsub(/ +/, " ", text); print text }'
}

usage=$(sed -n 's/^usage: //p' <<<"$help")
synopsis=$(sed -n '1,/^$/p' <<<"$section" | flatten)
[ "$synopsis" = "$usage" ] || mismatch "the synopsis is '$synopsis', the usage '$usage'"

# The options: the tags of the help's rows ("-j, --jobs N"), the entries of the section at the
# section's indent.
help_tags=$(awk '/^OPTIONS:$/ { inside = 1; next } inside && /^$/ { exit }
  inside && /^    -/ { sub(/^    /, ""); sub(/  .*/, ""); print }' <<<"$help" | sort)
page_tags=$(sed -nE 's/^ {7}(-[^ ].*)$/\1/p' <<<"$section" | sed 's/  .*//' | sort)
[ -n "$help_tags" ] || fail "no options in the help text"
[ "$help_tags" = "$page_tags" ] ||
  mismatch "the options of the help:"$'\n'"$help_tags"$'\n'"and of the page:"$'\n'"$page_tags"

extensions=$(grep -A1 '^Media files are those with one of these extensions' <<<"$help" | sed -n 2p |
  flatten)
page_extensions=$(awk '/these extensions, in any case:/ { inside = 1; next }
  inside && /^ *$/ && text != "" { exit } inside { text = text $0 "\n" }
  END { printf "%s", text }' <<<"$section" | flatten)
[ "$extensions" = "$page_extensions" ] ||
  mismatch "the media extensions of the help: '$extensions', of the page: '$page_extensions'"

# The summary, with its counts as letters in the help and as numbers in the page's example.
summary=$(sed -n 's/^ *\(gainscout-folder: D done.*\)$/\1/p' <<<"$help" | sed 's/\b[A-Z]\b/N/g')
page_summary=$(sed -n 's/^ *\(gainscout-folder: [0-9].*\)$/\1/p' <<<"$section" |
  sed 's/[0-9][0-9]*/N/g')
if [ -z "$summary" ] || [ "$summary" != "$page_summary" ]; then
  mismatch "the summary of the help: '$summary', of the page: '$page_summary'"
fi

# The Windows script's lists, from its SET lines.
cmd_list() {
  tr -d '\r' <"$cmd_script" | sed -n "s/^set \"$1=\(.*\)\"$/\1/p"
}
[ "$(cmd_list media_extensions)" = "$extensions" ] ||
  mismatch "gainscout-folder.cmd takes the media extensions '$(cmd_list media_extensions)'"
audio_only=$(sed -n 's/^audio_only_extensions=" \(.*\) "$/\1/p' "$script")
if [ -z "$audio_only" ] || [ "$(cmd_list audio_only_extensions)" != "$audio_only" ]; then
  mismatch "gainscout-folder.cmd writes no video into '$(cmd_list audio_only_extensions)', gainscout-folder into '$audio_only'"
fi

[ "$failures" -eq 0 ] || fail "$failures differences"
echo "the section on gainscout-folder agrees with its help text, and gainscout-folder.cmd with it"
