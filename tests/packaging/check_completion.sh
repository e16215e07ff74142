#!/usr/bin/env bash
# Checks one shell's completion for gainscout or gainscout-folder in an installed tree, loaded the way that shell
# finds it there (bash-completion and fish through XDG_DATA_DIRS, zsh through fpath), and
# driven without a user: bash calls the completion function with COMP_WORDS set, fish answers
# `complete -C`, zsh runs in a pseudo-terminal (zsh_complete.zsh). Every shell must offer the
# same words for each command line of the table below: the options of `gainscout --help`
# after "-", the long option after "--l", file names for the input, nothing for a target.
#
# check_completion.sh SHELL TREE [PROGRAM]   TREE holds bin/ and share/ (a prefix, usr/)
# check_completion.sh SHELL --install BUILD_DIR [PROGRAM]   installs BUILD_DIR into a temporary
#   prefix first
# SHELL is bash, zsh or fish; PROGRAM is gainscout (the default) or gainscout-folder, whose table
# is its own: its options, the presets after -p, names for the input and the output.
# Exit status 0: passed, 77: skipped (said why), else: failed.
set -uo pipefail

shell=$1
if [ "$2" = --install ]; then program=${4:-gainscout}; else program=${3:-gainscout}; fi
function=_${program//-/_}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

if [ "$2" = --install ]; then
  tree=$work/prefix
  cmake --install "$3" --prefix "$tree" >/dev/null || fail "cmake --install $3 failed"
else
  tree=$(cd "$2" && pwd) || fail "no tree at $2"
fi
[ -x "$tree/bin/$program" ] || fail "no bin/$program in $tree"

bash_completion=/usr/share/bash-completion/bash_completion
case $shell in
  bash) [ -f "$bash_completion" ] || skip "bash-completion is not installed" ;;
  zsh | fish) command -v "$shell" >/dev/null || skip "$shell is not installed" ;;
  *) fail "unknown shell $shell" ;;
esac

# The option forms of the help text: "-h", "--help", ... and "--dynamic" alone.
help=$("$tree/bin/$program" --help) || fail "$program --help ended with status $?"
mapfile -t forms < <(sed -nE -e 's/^    (-[^ ,]+), (--[^ ]+).*/\1\n\2/p' \
  -e 's/^    (--[^ ,]+)( [A-Z]+)?  .*/\1/p' <<<"$help")
[ ${#forms[@]} -ge 10 ] || fail "found only ${#forms[@]} option forms in the help text"
long_forms=()
for form in "${forms[@]}"; do [[ $form == --* ]] && long_forms+=("$form"); done

# The input's candidates, in the directory where every line is completed.
mkdir "$work/cwd" "$work/cwd/media" "$work/home"
touch "$work/cwd/tone.wav" "$work/cwd/talk.mp3" "$work/cwd/-odd.wav"
cd "$work/cwd" || exit 1
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_DATA_DIRS=$tree/share PATH=$tree/bin:$PATH

# Prints the words that the shell offers at the end of LINE, one a line, sorted; a directory's
# "/" and fish's descriptions are cut off.
complete_line() {
  local line=$1
  case $shell in
    bash)
      # The words as bash splits a command line for completion: at blanks, and "=" on its own.
      local -a words
      read -ra words <<<"${line//=/ = }"
      [[ $line == *' ' ]] && words+=('')
      PROGRAM=$program FUNCTION=$function bash --norc --noprofile -c '
        source "$1" || exit 1
        __load_completion "$PROGRAM" || {
          echo "bash-completion did not find the completion" >&2
          exit 1
        }
        shift
        COMP_LINE=$1 COMP_POINT=${#1}
        shift
        COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
        "$FUNCTION" "$PROGRAM" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' complete "$bash_completion" "$line" "${words[@]}"
      ;;
    fish) fish -c 'complete -C"$argv[1]"' "$line" ;;
    zsh) zsh -f "$here/zsh_complete.zsh" "$zsh_dir" "$line" "$work/zcompdump" ;;
  esac | sed -e 's/\t.*//' -e 's#/$##' -e '/^$/d' | LC_ALL=C sort -u
}

failures=0
expect() {  # expect LINE [WORD...]
  local line=$1
  shift
  local got want
  got=$(complete_line "$line") || fail "completing '$line' failed"
  want=$(printf '%s\n' "$@" | sed '/^$/d' | LC_ALL=C sort -u)
  if [ "$got" = "$want" ]; then
    echo "ok: '$line' -> $(tr '\n' ' ' <<<"$got")"
  else
    echo "MISMATCH: '$line'"$'\n'"  want: $(tr '\n' ' ' <<<"$want")"$'\n'"  got:  $(tr '\n' ' ' <<<"$got")" >&2
    failures=$((failures + 1))
  fi
}

# Where the shell finds the completion: the tree's file, not one installed elsewhere.
case $shell in
  bash)
    where=$(bash --norc --noprofile -c 'source "$1" && __load_completion "$2" &&
      shopt -s extdebug && declare -F "$3"' where "$bash_completion" "$program" "$function") ||
      fail "bash-completion did not load the completion"
    [[ $where == *" $tree/share/bash-completion/completions/$program" ]] ||
      fail "bash-completion loaded the wrong file: $where" ;;
  fish)
    fish -c 'contains -- $argv[1] $fish_complete_path' "$tree/share/fish/vendor_completions.d" ||
      fail "fish does not search $tree/share/fish/vendor_completions.d" ;;
  zsh)
    # site-functions as installed; vendor-completions in the .deb, where Debian's zsh looks.
    for zsh_dir in "$tree/share/zsh/site-functions" "$tree/share/zsh/vendor-completions" ''; do
      [ -f "$zsh_dir/_$program" ] && break
    done
    [ -n "$zsh_dir" ] || fail "no _$program in $tree/share/zsh/site-functions or vendor-completions"
    # A folder that zsh searches anyway (a package's) is not added: it must be found as it is.
    zsh -fc 'print -l $fpath' | grep -qxF "$zsh_dir" && zsh_dir= ;;
esac

if [ "$program" = gainscout ]; then
  expect 'gainscout --l' --lra
  expect 'gainscout -' "${forms[@]}" -odd.wav
  expect 'gainscout --' "${long_forms[@]}"
  expect 'gainscout t' talk.mp3 tone.wav
  expect 'gainscout ' -odd.wav media talk.mp3 tone.wav
  expect 'gainscout m' media
  # After an option and its value, in the next word or attached.
  expect 'gainscout -i -20 t' talk.mp3 tone.wav
  expect 'gainscout --lra=7 t' talk.mp3 tone.wav
  expect 'gainscout -t-2 --i -20 t' talk.mp3 tone.wav
  # After "--" a word that begins with "-" is the input.
  expect 'gainscout -- -' -odd.wav
  # A target's value is a number: no file names.
  expect 'gainscout -l '
  expect 'gainscout --tp '
  expect 'gainscout --i='
else
  expect 'gainscout-folder --dy' --dynamic
  expect 'gainscout-folder --' "${long_forms[@]}"
  expect 'gainscout-folder -' "${forms[@]}" -odd.wav
  # The input, then the output: folders or files.
  expect 'gainscout-folder m' media
  expect 'gainscout-folder media t' talk.mp3 tone.wav
  expect 'gainscout-folder -i -20 -j 4 t' talk.mp3 tone.wav
  expect 'gainscout-folder --lra=7 m' media
  expect 'gainscout-folder -- -' -odd.wav
  # The presets by name; numbers get nothing.
  expect 'gainscout-folder -p ' atsc-a85 ebu-r128 ebu-r128-s1 podcast streaming
  expect 'gainscout-folder --preset p' podcast
  expect 'gainscout-folder -j '
  expect 'gainscout-folder --audio '
  expect 'gainscout-folder --tp '
fi

# fish shows the descriptions: they are the help texts, without the default note.
if [ "$shell" = fish ] && [ "$program" = gainscout ]; then
  while IFS=$'\t' read -r form description; do
    [[ $form == -* && -n $description ]] || continue
    row=$(grep -E "^    (-[^ ,]+, )?${form}[ ,]" <<<"$help") || {
      echo "MISMATCH: fish describes $form, which the help text lacks" >&2
      failures=$((failures + 1))
      continue
    }
    text=$(sed -E 's/^    -[^ ,]+, --[^ ]+( <[^>]+>)? +//; s/ \[default: [^]]*\]$//' <<<"$row")
    [ "$description" = "$text" ] || {
      echo "MISMATCH: fish describes $form as '$description', the help text as '$text'" >&2
      failures=$((failures + 1))
    }
  done < <(fish -c 'complete -C"$argv[1] -"' "$program")
fi

[ "$failures" -eq 0 ] || fail "$failures differences in what $shell offers"
echo "$shell completes $program as expected"
