# bash completion for gainscout-folder.                           -*- shell-script -*-
# Installed as share/bash-completion/completions/gainscout-folder, where bash-completion loads it
# the first time gainscout-folder's words are completed; it can also be sourced by itself.

_gainscout_folder() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash splits "--preset=podcast" into "--preset", "=" and "podcast" (the "=" is in
  # COMP_WORDBREAKS): behind an "=", the option is one word further back.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  COMPREPLY=()

  case $prev in
    # The targets, the number of jobs, the tracks and the LU of --skip-within: nothing to offer.
    -i | --i | -l | --lra | -t | --tp | -j | --jobs | -a | --audio | --skip-within) return 0 ;;
    --album-by)
      mapfile -t COMPREPLY < <(compgen -W 'folder tags' -- "$cur")
      return 0
      ;;
    -p | --preset)
      mapfile -t COMPREPLY < <(compgen -W 'ebu-r128 ebu-r128-s1 atsc-a85 podcast streaming' -- "$cur")
      return 0
      ;;
  esac

  local i options='' after_dashes=''
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && after_dashes=1
  done
  # Before a "--", a word that begins with "-" may be an option; it may be a name all the same,
  # so both are offered. The input and the output are folders or files.
  if [[ -z $after_dashes && $cur == -* ]]; then
    options='-h --help -V --version -i --i -l --lra -t --tp -p --preset -a --audio -j --jobs --dynamic --no-check --force --album --album-by --skip-within --dual-mono --check-only --report -n --dry-run'
  fi
  compopt -o filenames 2>/dev/null # outside a completion (a test calling this), there is none
  mapfile -t COMPREPLY < <(
    [ -n "$options" ] && compgen -W "$options" -- "$cur"
    compgen -f -- "$cur"
  )
} && complete -F _gainscout_folder gainscout-folder
