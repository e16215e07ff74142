# bash completion for gainscout.                                  -*- shell-script -*-
# Installed as share/bash-completion/completions/gainscout, where bash-completion loads it the
# first time gainscout's words are completed; it can also be sourced by itself.

_gainscout() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash splits "--lra=7" into "--lra", "=" and "7" (the "=" is in COMP_WORDBREAKS): behind
  # an "=", the option is one word further back.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  COMPREPLY=()

  # The targets are numbers: nothing to offer.
  case $prev in
    -i | --i | -l | --lra | -t | --tp) return 0 ;;
  esac

  local i options='' after_dashes=''
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && after_dashes=1
  done
  # Before a "--", a word that begins with "-" may be an option; it may be a file name all the
  # same, so both are offered.
  if [[ -z $after_dashes && $cur == -* ]]; then
    options='-h --help -V --version -i --i -l --lra -t --tp'
  fi
  compopt -o filenames 2>/dev/null # outside a completion (a test calling this), there is none
  mapfile -t COMPREPLY < <(
    [ -n "$options" ] && compgen -W "$options" -- "$cur"
    compgen -f -- "$cur"
  )
} && complete -F _gainscout gainscout
