#!/usr/bin/env zsh
# Prints the matches that zsh's completion system offers at the end of a command line, one a
# line, as a user gets them by typing the line and pressing Tab in an interactive zsh.
#
# zsh_complete.zsh FUNCTION_DIR LINE [DUMP_FILE]
# FUNCTION_DIR, unless empty, goes first on fpath. DUMP_FILE keeps compinit's scan of fpath for
# the next call (half a second saved on each); without it, every call scans anew. Exit status 0 when the completion ran (with
# or without matches), 2 when it did not finish within the time limit.
#
# Completion widgets run only in the line editor, which needs a terminal: an interactive zsh -f
# is started on a pseudo-terminal (zsh/zpty), compinit is loaded there, and compadd is wrapped
# so that every call that adds matches also appends them to a file. A function that the
# completion system calls when it is done marks the end. The file, not the terminal's output,
# carries the result: no prompt or escape sequence can get mixed into it.
emulate -L zsh
zmodload zsh/zpty zsh/zselect || exit 2

function_dir=$1
line=$2
dump=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-zsh.XXXXXX") || exit 2
trap 'zpty -d capture 2>/dev/null; rm -rf $work' EXIT
matches=$work/matches

# Waits until the file exists, for 10 s at most.
wait_for() {
  local tries
  for tries in {1..200}; do
    [[ -e $1 ]] && return 0
    zselect -t 5  # hundredths of a second
  done
  return 1
}

compinit="compinit -u -D"
[[ -n $dump ]] && compinit="compinit -u -d ${(q)dump}"
cat >$work/setup.zsh <<EOF
PS1='' RPS1='' PROMPT_EOL_MARK=''
unsetopt beep
HOME=${(q)work} ZDOTDIR=${(q)work}
${function_dir:+fpath=(${(q)function_dir} \$fpath)}
autoload -Uz compinit
$compinit
# Calls that only ask for matches (-O, -A, -D) are the completion system's own bookkeeping.
compadd() {
  if (( \${@[(I)-[OAD]]} )); then
    builtin compadd "\$@"
    return
  fi
  local -a __matches
  builtin compadd -O __matches "\$@"
  (( \$#__matches )) && print -rl -- \$__matches >>${(q)matches}
  builtin compadd "\$@"
}
__capture_done() { : >>${(q)matches}; : >${(q)work}/done }
comppostfuncs=(__capture_done)
bindkey '^I' complete-word
: >${(q)work}/ready
EOF

# TERM names a terminal that terminfo knows, so that the line editor starts as usual.
TERM=xterm zpty capture zsh -f -i
zpty -w capture "source ${(q)work}/setup.zsh"
# Typed ahead of the set-up's end, the line could be read before Tab is bound.
wait_for $work/ready || { print -u2 "zsh did not start its line editor"; exit 2 }
zpty -wn capture "$line"$'\t'
wait_for $work/done || { print -u2 "zsh did not finish the completion of: $line"; exit 2 }
[[ -s $matches ]] && cat $matches
exit 0
