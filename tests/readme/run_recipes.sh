#!/usr/bin/env bash
# Runs the README's recipes for one shell from the README's own text: each fenced block that
# follows a line "<!-- recipe: NAME -->" whose NAME is the shell's (bash also runs bash-script).
# Each runs twice in a folder of its own: on a short film with 44.1 kHz audio, where the output
# must exist with one audio stream at the target loudness and 48 kHz; and with a gainscout first
# on the PATH that fails as the real one does (nothing on standard output, status 101), where no
# output may be written. GNU parallel's recipe runs gainscout-folder on a FLAC file: its output
# keeps the input's 44.1 kHz, a second run skips it and writes nothing beside it, and with an
# ffmpeg that fails nothing is written.
#
# run_recipes.sh SHELL GAINSCOUT README GAINSCOUT_FOLDER
# Exit status 0: passed, 77: skipped (the shell is not installed), anything else: failed.
set -uo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/e2e_common.sh"

shell=$1
gainscout=$2
readme=$3
folder_program=${4:-}
command -v "$shell" >/dev/null || { echo "SKIPPED: $shell is not installed" >&2; exit 77; }
# GNU parallel's recipe runs in bash, with the machines of --sshlogin replaced by this one (":"):
# the test machines have no others to reach.
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
exec </dev/null

# The blocks of one recipe name, each followed by a line "@@END@@".
recipes() {  # recipes NAME
  awk -v name="$1" '
    $0 == "<!-- recipe: " name " -->" { armed = 1; next }
    armed && /^```/ && !inside { inside = 1; next }
    inside && /^```/ { print "@@END@@"; inside = 0; armed = 0; next }
    inside { print }
  ' "$readme"
}

mkdir -p "$work/bin" "$work/failing"
ln -s "$gainscout" "$work/bin/gainscout"
[ -z "$folder_program" ] || ln -s "$folder_program" "$work/bin/gainscout-folder"
printf '#!/bin/sh\necho "gainscout: fatal error in thread '"'"'main'"'"': as a test fails" >&2\nexit 101\n' \
  >"$work/failing/gainscout"
# The folder program measures with ffmpeg itself: for it, the ffmpeg fails.
printf '#!/bin/sh\necho "ffmpeg fails as a test" >&2\nexit 1\n' >"$work/failing/ffmpeg"
chmod +x "$work/failing/gainscout" "$work/failing/ffmpeg"
[ -z "$folder_program" ] || ln -s "$folder_program" "$work/failing/gainscout-folder"
cd "$work" || exit 1
generate film.mov -f lavfi -i "testsrc=size=160x120:rate=10:duration=8" \
  -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=8:seed=7,aresample=44100" \
  -af "volume='0.85+0.15*sin(2*PI*t/4)':eval=frame" -c:v mpeg4 -c:a pcm_s16le -shortest

# Runs one recipe in a fresh folder. run RECIPE-FILE PATH-FIRST
run() {
  rm -rf case && mkdir case && cp film.mov case/in.mov
  mkdir case/music && ffmpeg -nostdin -v error -i film.mov -vn -c:a flac "case/music/a b.flac"
  case $shell in
    parallel)
      sed 's/--sshlogin [^ ]*/--will-cite --sshlogin :/' "$1" >"$1.local"
      (cd case && PATH="$2:$PATH" bash "$1.local")
      ;;
    bash) (cd case && PATH="$2:$PATH" bash "$1" in.mov) ;;
    zsh) (cd case && PATH="$2:$PATH" zsh "$1") ;;
    fish) (cd case && PATH="$2:$PATH" fish "$1") ;;
  esac >case.log 2>&1
}

names=("$shell")
[ "$shell" = bash ] && names+=(bash-script)
count=0
for name in "${names[@]}"; do
  index=0
  while IFS= read -r -d $'\x01' block; do
    [ -n "$block" ] || continue
    index=$((index + 1))
    count=$((count + 1))
    recipe="$work/$name-$index.$shell"
    printf '%s\n' "$block" >"$recipe"
    echo "== $name recipe $index:"
    cat "$recipe"
    output=out.mkv
    [ "$name" = bash-script ] && output=in.normalized.mkv
    [ "$name" = parallel ] && output="normalized/music/a b.flac"

    run "$recipe" "$work/bin" || { cat case.log >&2; fail "$name recipe $index failed"; }
    [ -f "case/$output" ] || { cat case.log >&2; fail "$name recipe $index wrote no $output"; }
    streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "case/$output" | paste -sd,)
    expected_streams=video,audio
    [ "$name" = parallel ] && expected_streams=audio
    [ "$streams" = "$expected_streams" ] || fail "$output holds $streams"
    rate=$(ffprobe -v error -select_streams a -show_entries stream=sample_rate -of csv=p=0 "case/$output")
    expected_rate=48000
    [ "$name" = parallel ] && expected_rate=44100
    [ "$rate" = "$expected_rate" ] || fail "$output is at $rate Hz"
    expect_near "$(integrated_loudness "case/$output")" -16
    if [ "$name" = parallel ]; then
      # Run again in the same folder: the output is skipped, and nothing new is made.
      before=$(cd case && find . -type f | sort)
      (cd case && PATH="$work/bin:$PATH" bash "$recipe.local") >case.log 2>&1 ||
        { cat case.log >&2; fail "the parallel recipe failed on its second run"; }
      grep -q '1 up to date' case.log || { cat case.log >&2; fail "the second run did not skip"; }
      [ "$(cd case && find . -type f | sort)" = "$before" ] || fail "the second run made files"
    fi

    run "$recipe" "$work/failing" || true
    [ ! -e "case/$output" ] || { cat case.log >&2; fail "$name recipe $index wrote $output after gainscout failed"; }
    echo "with gainscout failing: no $output"
  done < <(recipes "$name" | awk '{ if ($0 == "@@END@@") printf "\x01"; else print }')
done
[ "$count" -gt 0 ] || fail "the README has no $shell recipe"
echo "$count $shell recipes of the README ran"
