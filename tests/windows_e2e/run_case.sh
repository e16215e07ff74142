#!/usr/bin/env bash
# End-to-end checks of gainscout.exe under wine, with ffmpeg 4.1 (one static ffmpeg.exe) and
# ffmpeg 7.1 (an ffmpeg.exe with its DLLs beside it) found on the Windows PATH, as a Windows
# user has them. ffmpeg for Linux makes the samples, runs the second pass where the case does
# not run it under wine, and measures the loudness of the result with its ebur128 filter.
#
# run_case.sh CASE GAINSCOUT_EXE WINE FETCH_SCRIPT (absolute paths)
# Exit status 0: passed, 77: skipped (said why), anything else: failed. With KEEP_WORK set, the
# case's files and logs stay in its directory under TMPDIR.
set -uo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/e2e_common.sh"

case_name=$1
gainscout=$2
wine=$3
fetch=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-windows-e2e.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cd "$work" || exit 1
exec </dev/null

export WINEDEBUG=-all
# wine makes the Windows command line from its own argument words in the locale's character
# set; in UTF-8 every name survives.
export LC_ALL=C.UTF-8
# Without a display, the first Windows program that asks for the desktop (ffmpeg does, through
# user32) makes wine start explorer.exe /desktop, which is handed that program's standard
# handles and lives as long as a program uses the desktop: gainscout.exe does, so the pipes it
# reads never end. Windows has its desktop before any program runs and nothing of the kind
# happens there. With explorer off, wine goes on without a desktop, which none of this needs.
export WINEDLLOVERRIDES="explorer.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

# The directories of ffmpeg 4.1 and ffmpeg 7.1, fetched before the tests by scripts/test-windows.sh.
find_windows_ffmpeg "$fetch"
ffmpeg_4_1=$windows_ffmpeg_4_1
ffmpeg_7_1=$windows_ffmpeg_7_1

# Runs gainscout.exe with that ffmpeg's directory first on the Windows PATH.
# with_ffmpeg DIRECTORY COMMAND...
with_ffmpeg() {
  local directory=$1
  shift
  WINEPATH="$(windows_path "$directory")" "$@"
}

# What gainscout prints for Debian's ffmpeg: that ffmpeg's own report over the same file with
# the same targets, written as the option string. expected_options FILE I LRA TP
expected_options() {
  local report
  report=$(ffmpeg -nostdin -hide_banner -i "$1" -vn \
    -af "loudnorm=I=$2:LRA=$3:tp=$4:print_format=json" -f null - 2>&1 | tail -n 12)
  value() { sed -n "s/^[[:space:]]*\"$1\" : \"\([^\"]*\)\".*/\1/p" <<<"$report"; }
  printf -- '-af loudnorm=linear=true:I=%s:LRA=%s:TP=%s:measured_I=%s:measured_TP=%s:measured_LRA=%s:measured_thresh=%s:offset=%s:print_format=summary' \
    "$2" "$3" "$4" "$(value input_i)" "$(value input_tp)" "$(value input_lra)" \
    "$(value input_thresh)" "$(value target_offset)"
}

# The first pass with gainscout.exe and a Windows ffmpeg, checked against Debian's ffmpeg, then
# the second pass with its options on Linux. The targets are given as gainscout writes them.
# normalize FFMPEG_DIRECTORY FILE I LRA TP [GAINSCOUT-OPTIONS...]
normalize() {
  local directory=$1 input=$2 i=$3 lra=$4 tp=$5
  shift 5
  local options expected status=0
  options=$(with_ffmpeg "$directory" "$wine" "$gainscout" "$@" "$input" 2>warnings.txt) ||
    status=$?
  cat warnings.txt
  [ "$status" -eq 0 ] || fail "gainscout.exe ended with status $status"
  echo "options: $options"
  [[ $options =~ ^-af\ loudnorm=linear=true:I=[^:]+:LRA=[^:]+:TP=[^:]+:measured_I=-?[0-9.]+:measured_TP=-?[0-9.]+:measured_LRA=[0-9.]+:measured_thresh=-?[0-9.]+:offset=-?[0-9.]+:print_format=summary$ ]] ||
    fail "unexpected option string: $options"
  expected=$(expected_options "$input" "$i" "$lra" "$tp")
  [ "$options" = "$expected" ] || fail "Debian's ffmpeg leads to: $expected"
  rm -f normalized.mkv
  # Split into its two words here as the shell's command substitution splits it.
  ffmpeg -nostdin -i "$input" -c:v copy -c:a libopus $options normalized.mkv 2>second-pass.log ||
    { cat second-pass.log >&2; fail "second pass failed"; }
  linear_mode second-pass.log
  [ ! -s warnings.txt ] || fail "gainscout.exe warned about a second pass that is linear"
  expect_near "$(integrated_loudness normalized.mkv)" "$i"
}

# loudnorm falls back to dynamic mode when the measured values do not allow a linear gain; the
# options are made so that they do. linear_mode LOG
linear_mode() {
  grep -q 'Normalization Type: *Linear' "$1" || { cat "$1" >&2; fail "the second pass was not linear"; }
}

# The help text's example for the Windows command interpreter, exactly as gainscout.exe prints
# it, with the quotes around it taken off.
cmd_example() {
  local line
  line=$("$wine" "$gainscout" --help | grep -A1 '^Windows CMD:$' | tail -n 1)
  line=${line#"    '"}
  line=${line%"'"}
  [[ $line == "for /f "* ]] || fail "no Windows CMD example in the help text: $line"
  printf '%s' "$line"
}

# A short clip with video and audio, the help text's input.mov.
generate_movie() {
  generate input.mov -f lavfi -i "testsrc=size=160x120:rate=10:duration=8" \
    -f lavfi -i "sine=frequency=440:duration=8" -af volume=-20dB -c:v mpeg4 -c:a aac -shortest
}

# The help text's normalized.mkv: the video copied, the audio Opus at -16 LUFS.
check_normalized_movie() {  # check_normalized_movie LOG
  [ -f normalized.mkv ] || { cat "$1" >&2; fail "no normalized.mkv"; }
  local streams
  streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 normalized.mkv | paste -sd,)
  [ "$streams" = mpeg4,opus ] || fail "normalized.mkv holds $streams"
  linear_mode "$1"
  # gainscout.exe's standard error is the console's, in the same log.
  ! grep -q 'gainscout: warning: ' "$1" ||
    fail "gainscout.exe warned about a second pass that is linear"
  expect_near "$(integrated_loudness normalized.mkv)" -16
}

# A run that fails as a user's mistake makes it fail, with each Windows build: status 101,
# nothing on standard output, the fatal report's first line, the note in the user's words right
# beneath it, and the stack trace hint last. fails_with_note INPUT NOTE [GAINSCOUT-OPTIONS...]
fails_with_note() {
  local input=$1 note=$2
  shift 2
  local directory status out
  for directory in "$ffmpeg_4_1" "$ffmpeg_7_1"; do
    status=0
    out=$(with_ffmpeg "$directory" "$wine" "$gainscout" "$@" "$input" 2>err.raw) || status=$?
    tr -d '\r' <err.raw >err.txt
    cat err.txt
    [ "$status" -eq 101 ] || fail "status $status"
    [ -z "$out" ] || fail "standard output: $out"
    [[ $(sed -n 1p err.txt) == "gainscout: fatal error in thread 'main': "* ]] ||
      fail "the first line is not the fatal error"
    [ "$(sed -n 2p err.txt)" = "$note" ] || fail "the second line is not: $note"
    [[ $(tail -n 1 err.txt) == "note: for a stack trace, "* ]] || fail "no stack trace hint last"
  done
}

case $case_name in
  ffmpeg_4_1)
    # Not a steady tone: loudnorm takes a measured loudness range of 0 for "not measured" and
    # then normalizes dynamically.
    generate quiet.wav -f lavfi -i "anoisesrc=color=brown:amplitude=0.02:duration=10:seed=5"
    normalize "$ffmpeg_4_1" quiet.wav -16 6 -1
    ;;
  ffmpeg_7_1)
    generate noise.flac -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=10:seed=7"
    normalize "$ffmpeg_7_1" noise.flac -23 7 -2 -i -23 --lra=7 -t -2
    ;;
  unicode_file_name)
    # Through wine's command line, gainscout.exe's, and ffmpeg's opening of the file.
    name="my sóng – ünïcødé 🎵 take 1.wav"
    generate "$name" -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:duration=10:seed=3"
    normalize "$ffmpeg_4_1" "$name" -20 6 -1 --i=-20
    normalize "$ffmpeg_7_1" "$name" -20 6 -1 --i=-20
    ;;
  cmd_example_typed)
    # Typed at the prompt: cmd reads the line from its standard input, %i as printed. Both
    # passes run under cmd with the Windows ffmpeg 4.1; gainscout.exe is found on PATH.
    generate_movie
    printf '%s\r\n' "$(cmd_example)" >typed.txt
    WINEPATH="$(windows_path "$ffmpeg_4_1");$(windows_path "$(dirname "$gainscout")")" \
      "$wine" cmd <typed.txt >cmd.log 2>&1
    check_normalized_movie cmd.log
    ;;
  cmd_example_batch_file)
    # In a batch file, where the variable is written %%i; with ffmpeg 7.1.
    generate_movie
    line=$(cmd_example)
    printf '%s\r\n' "${line//%i/%%i}" >normalize.cmd
    WINEPATH="$(windows_path "$ffmpeg_7_1");$(windows_path "$(dirname "$gainscout")")" \
      "$wine" cmd /c normalize.cmd >cmd.log 2>&1
    check_normalized_movie cmd.log
    ;;
  failures)
    fails_with_note "no such file.wav" \
      "note: the input no such file.wav does not exist: check its name and the folder it is in (ffmpeg: No such file or directory)"
    # Windows opens a folder as it refuses a file: Permission denied.
    mkdir "My Music"
    fails_with_note "My Music" \
      "note: the input My Music cannot be read: check that it is a file, not a folder (Windows reports a folder so), and that you may read it (ffmpeg: Permission denied)"
    printf 'this is not audio\n' >notes.wav
    fails_with_note notes.wav \
      "note: the input notes.wav is not media that ffmpeg can read: check that it is an audio or video file, and whole (ffmpeg: Invalid data found when processing input)"
    generate "no audio.mkv" -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" -c:v mpeg4
    fails_with_note "no audio.mkv" \
      "note: the input no audio.mkv has no audio stream to measure (it has 1 video stream)"
    generate tone.wav -f lavfi -i "sine=frequency=440:duration=3"
    fails_with_note tone.wav "note: -i (--i) takes a number such as -16 or -23.5, not \"loud\"" \
      -i loud
    fails_with_note tone.wav \
      "note: loudnorm takes TP from -9 to 0, not 3: give -t (--tp) a value in that range" -t 3
    ;;
  two_audio_tracks)
    generate film.mkv -f lavfi -i "testsrc=size=160x120:rate=10:duration=4" \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.02:duration=4:seed=1" \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:duration=4:seed=2" \
      -map 0 -map 1 -map 2 -c:v mpeg4 -c:a flac
    for directory in "$ffmpeg_4_1" "$ffmpeg_7_1"; do
      with_ffmpeg "$directory" "$wine" "$gainscout" film.mkv >/dev/null 2>warnings.raw ||
        fail "gainscout.exe ended with status $?"
      tr -d '\r' <warnings.raw >warnings.txt
      cat warnings.txt
      grep -q '^gainscout: warning: film.mkv: the input has 2 audio streams and loudnorm measured stream 0:1 only: .*(-map 0:v? -map 0:1).*(ffmpeg -i film.mkv -map 0:2 -c copy track.mka)$' \
        warnings.txt || fail "no warning about the second audio stream"
    done
    ;;
  readme_cmd)
    # The README's CMD recipes, from its own text, typed at the prompt with ffmpeg 7.1: the
    # output at the target loudness and 48 kHz; and with a gainscout that fails first on the
    # PATH, no output at all.
    readme="$(dirname "$fetch")/../README.md"
    recipes=$(awk '$0 == "<!-- recipe: cmd -->" { armed = 1; next }
      armed && /^```/ && !inside { inside = 1; next }
      inside && /^```/ { inside = 0; armed = 0; next }
      inside { print }' "$readme")
    [ -n "$recipes" ] || fail "the README has no CMD recipe"
    generate in.mov -f lavfi -i "testsrc=size=160x120:rate=10:duration=8" \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=8:seed=7,aresample=44100" \
      -af "volume='0.85+0.15*sin(2*PI*t/4)':eval=frame" -c:v mpeg4 -c:a pcm_s16le -shortest
    mkdir failing
    printf '@echo gainscout: fatal error in thread main: as a test fails 1>&2\r\n@exit /b 101\r\n' \
      >failing/gainscout.bat
    while IFS= read -r recipe; do
      echo "recipe: $recipe"
      printf '%s\r\n' "$recipe" >typed.txt
      rm -f out.mkv
      WINEPATH="$(windows_path "$ffmpeg_7_1");$(windows_path "$(dirname "$gainscout")")" \
        "$wine" cmd <typed.txt >cmd.log 2>&1
      [ -f out.mkv ] || { cat cmd.log >&2; fail "no out.mkv"; }
      rate=$(ffprobe -v error -select_streams a -show_entries stream=sample_rate -of csv=p=0 out.mkv)
      [ "$rate" = 48000 ] || fail "out.mkv is at $rate Hz"
      expect_near "$(integrated_loudness out.mkv)" -16
      rm -f out.mkv
      WINEPATH="$(windows_path failing);$(windows_path "$ffmpeg_7_1");$(windows_path "$(dirname "$gainscout")")" \
        "$wine" cmd <typed.txt >cmd.log 2>&1
      [ ! -e out.mkv ] || { cat cmd.log >&2; fail "out.mkv written after gainscout failed"; }
      grep -q 'as a test fails' cmd.log || { cat cmd.log >&2; fail "the failing gainscout did not run"; }
    done <<<"$recipes"
    ;;
  *) fail "unknown case $case_name" ;;
esac
