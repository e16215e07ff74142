#!/usr/bin/env bash
# Checks the manual page against the program's help text as a reader sees both. The page is
# rendered with groff, and any warning fails. Every row of `gainscout --help` (flags, options and
# the input) must be an entry under OPTIONS whose tag is the row's short and long form with the
# value's name, and whose text begins with the row's help text and default note; the page may
# document no option that the help lacks, and its synopsis shows every option. The version in
# the page's footer is the program's version line.
#
# check_man_page.sh PAGE GAINSCOUT
# Exit status 0: passed, 77: skipped (said why), anything else: failed.
set -uo pipefail

page=$1
gainscout=$2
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
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-man.XXXXXX")
trap 'rm -rf "$work"' EXIT

help=$("$gainscout" --help) || fail "$gainscout --help ended with status $?"
version=$("$gainscout" -V) || fail "$gainscout -V ended with status $?"

# -ww turns on every warning; a page that makes groff guess is a page to fix.
groff -man -Tutf8 -ww "$page" >"$work/raw" 2>"$work/warnings" || fail "groff ended with status $?"
if [ -s "$work/warnings" ]; then
  cat "$work/warnings" >&2
  fail "groff warned about $page"
fi
# Plain text: no overstrike bold or underline, no colour. Some groff installations print the
# minus sign and quotes as their typographic characters; the help text has the ASCII ones.
sed -e 's/.\x08//g' -e 's/\x1b\[[0-9;]*m//g' -e 's/−/-/g' -e "s/[‘’]/'/g" "$work/raw" >"$work/page"

# Prints the lines of one section of the rendered page, without its title.
section() {
  awk -v title="$1" '/^[A-Z][A-Z ]*$/ { inside = ($0 == title); next } inside' "$work/page"
}
# Joins the lines of a text into one line with single spaces. A line that ends in the hyphen
# that groff adds when it divides a word (U+2010, not the ASCII one of the texts) continues
# without a space.
flatten() {
  awk '{ sub(/^ +/, ""); sub(/ +$/, "") } $0 == "" { next }
       { text = text (text == "" || joined ? "" : " ") $0
         joined = sub(/‐$/, "", text) }
       END { gsub(/ +/, " ", text); print text }'
}

section OPTIONS >"$work/options"
section SYNOPSIS | flatten >"$work/synopsis"

# The rows of the help text: "tag|text" per line, where the tag is what the page's entry shows
# ("-i, --i I", "INPUT"). Continuation lines of a wrapped help text (deeper indent) are joined.
rows=()
row_pattern='^    (-[^ ,]+), (--[^ ]+)( <([^>]+)>)? +(.*)$'
arg_pattern='^    <([^>]+)> +(.*)$'
section_name=
while IFS= read -r line; do
  case $line in
    FLAGS: | OPTIONS: | ARGS:) section_name=${line%:} && continue ;;
    '') section_name= && continue ;;
  esac
  [ -n "$section_name" ] || continue
  if [[ $line =~ ^\ {5,}[^\ ] ]] && [ ${#rows[@]} -gt 0 ]; then
    rows[-1]+=" ${line#"${line%%[! ]*}"}"
  elif [[ $line =~ $row_pattern ]]; then
    tag="${BASH_REMATCH[1]}, ${BASH_REMATCH[2]}"
    [ -n "${BASH_REMATCH[4]}" ] && tag+=" ${BASH_REMATCH[4]}"
    rows+=("$tag|${BASH_REMATCH[5]}")
  elif [[ $line =~ $arg_pattern ]]; then
    rows+=("${BASH_REMATCH[1]}|${BASH_REMATCH[2]}")
  else
    fail "a row of the help text that this check does not understand: $line"
  fi
done <<<"$help"
[ ${#rows[@]} -ge 4 ] || fail "found only ${#rows[@]} rows in the help text:"$'\n'"$help"

# The page's entries are tagged at the section's indent; a tag that fits the indent shares its
# line with the first words of the text (two spaces or more between them).
for row in "${rows[@]}"; do
  tag=${row%%|*}
  text=$(flatten <<<"${row#*|}")
  # (awk without interval expressions: Debian's mawk has none.)
  body=$(awk -v tag="$tag" '
    { indent = match($0, /[^ ]/) - 1; line = substr($0, indent + 1) }
    found && indent >= 14 { print; next }
    found { exit }
    indent == 7 && line == tag { found = 1; next }
    indent == 7 && index(line, tag "  ") == 1 { found = 1; print substr(line, length(tag) + 1) }
  ' "$work/options" | flatten)
  if [ -z "$body" ]; then
    mismatch "no entry '$tag' under OPTIONS in the page"
  elif [ "${body:0:${#text}}" != "$text" ]; then
    mismatch "the entry '$tag' of the page does not begin with the help text
  help: $text
  page: $body"
  fi
  echo "entry '$tag': ${body:0:${#text}}"
done

# Every option tag in the page must be a row of the help text.
while IFS= read -r tag; do
  known=
  for row in "${rows[@]}"; do [ "${row%%|*}" = "$tag" ] && known=1; done
  [ -n "$known" ] || mismatch "the page documents '$tag', which the help text does not list"
done < <(sed -nE 's/^ {7}(-[^ ,]+, --[^ ]+( [A-Za-z_]+)?)( {2,}.*)?$/\1/p' "$work/options")

for row in "${rows[@]}"; do
  tag=${row%%|*}
  case $tag in
    *,\ *\ *) want="[${tag%%,*} ${tag##* }]" ;;  # an option: "[-i I]"
    -*) want=${tag%%,*} ;;                      # a flag: "-h"
    *) want=$tag ;;                             # the input
  esac
  grep -qF -- "$want" "$work/synopsis" ||
    mismatch "the synopsis lacks '$want': $(cat "$work/synopsis")"
done

# The footer: source (name and version), date, page name.
footer=$(grep -v '^ *$' "$work/page" | tail -n 1)
read -r name footer_version _ <<<"$footer"
[ "$name $footer_version" = "$version" ] ||
  mismatch "the page's footer says '$name $footer_version', gainscout -V says '$version'"
echo "footer: $footer"

[ "$failures" -eq 0 ] || fail "$failures differences between $page and the help text"
echo "the page agrees with the help text of $gainscout (${#rows[@]} rows) and its version line"
