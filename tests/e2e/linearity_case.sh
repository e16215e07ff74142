#!/usr/bin/env bash
# Checks gainscout's warnings about the second pass against the real loudnorm filter, as a user
# meets them: runs the second pass exactly as the help text writes it, with gainscout's output
# pasted in by the command substitution, and compares ffmpeg's "Normalization Type:" (or its
# failure) with what gainscout wrote to standard error: no warning must mean Linear, a warning
# that the second pass will fail must mean that it fails, one that a short input's gain misses I
# Linear below I, and any other warning Dynamic.
#
# linearity_case.sh CASE BUILD GAINSCOUT [WINE]
#   CASE       varying_noise, short_tone, short_peaks, too_loud, alternating,
#              too_loud_and_alternating,
#              steady_tone, silence or target_out_of_range
#   BUILD      the ffmpeg of both passes: debian (the one on PATH), 7.1 (the Linux build that
#              scripts/fetch-ffmpeg.sh keeps), windows-4.1 or windows-7.1 (the Windows builds,
#              run under wine with gainscout.exe)
#   GAINSCOUT  the program of the build under test: gainscout, or gainscout.exe with WINE
# The inputs are made by Debian's ffmpeg, which also measures the loudness of a linear result.
# With LINEARITY_CAPTURE_DIR set, the standard error of the analysis pass of the case's first
# check, run as gainscout runs it, is kept there as CASE.stderr (the fixtures of
# tests/fixtures/linearity, from Debian's ffmpeg).
# Prints one table row per second pass: case, ffmpeg version, targets, warnings, ffmpeg's result
# and its exit status.
# Exit status 0: passed, 77: skipped (said why), anything else: failed.
set -uo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/e2e_common.sh"

case_name=$1
build=$2
gainscout=$(realpath "$3")
wine=${4:-}
fetch="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/fetch-ffmpeg.sh"
capture=${LINEARITY_CAPTURE_DIR:+$(realpath "$LINEARITY_CAPTURE_DIR")}
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-linearity.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cd "$work" || exit 1
exec </dev/null

# The wine prefix maps Z: to the Unix root.
# run_gainscout ARGS... and run_ffmpeg ARGS... run the build's programs.
case $build in
  debian)
    run_gainscout() { "$gainscout" "$@"; }
    run_ffmpeg() { ffmpeg "$@"; }
    ;;
  7.1)
    program=$(bash "$fetch" --cached-only linux) || {
      echo "SKIPPED: ffmpeg 7.1 for Linux is not at hand (see above)" >&2
      exit 77
    }
    # Its shared libraries are beside it; gainscout finds it on PATH by its bare name.
    mkdir -p ffmpeg-7.1
    printf '#!/bin/sh\nLD_LIBRARY_PATH="%s" exec "%s" "$@"\n' "$(dirname "$program")" "$program" \
      >ffmpeg-7.1/ffmpeg
    chmod +x ffmpeg-7.1/ffmpeg
    run_gainscout() { PATH="$work/ffmpeg-7.1:$PATH" "$gainscout" "$@"; }
    run_ffmpeg() { "$work/ffmpeg-7.1/ffmpeg" "$@"; }
    ;;
  windows-4.1 | windows-7.1)
    [ -n "$wine" ] || fail "the Windows builds need wine"
    find_windows_ffmpeg "$fetch"
    [ "$build" = windows-4.1 ] && directory=$windows_ffmpeg_4_1 || directory=$windows_ffmpeg_7_1
    # As tests/windows_e2e/run_case.sh explains: no wine chatter, a UTF-8 command line, and no
    # explorer.exe holding on to the pipes.
    export WINEDEBUG=-all LC_ALL=C.UTF-8
    export WINEDLLOVERRIDES="explorer.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
    # gainscout.exe finds ffmpeg.exe on the Windows PATH, as a Windows user has it.
    run_gainscout() { WINEPATH="$(windows_path "$directory")" "$wine" "$gainscout" "$@"; }
    run_ffmpeg() { "$wine" "$directory/ffmpeg.exe" "$@"; }
    ;;
  *) fail "unknown ffmpeg build $build" ;;
esac
version=$(run_ffmpeg -version | tr -d '\r' | awk 'NR == 1 { print $3 }')
[ -n "$version" ] || fail "the $build ffmpeg does not run"

# One run of gainscout and the second pass with its options, as the help text's Bash example
# writes it. gainscout's standard output goes on to ffmpeg and is kept in options.txt, its
# standard error in warnings.txt. check INPUT EXPECTED [GAINSCOUT-OPTIONS...], where EXPECTED
# (linear, dynamic or fails) is what the case is made to show.
check() {
  local input=$1 expected=$2
  shift 2
  rm -f normalized.mkv gainscout.status
  local status=0
  run_ffmpeg -i "$input" -c:v copy -c:a libopus $(
    {
      run_gainscout "$@" "$input" 2>warnings.raw
      echo $? >gainscout.status
    } | tee options.txt
  ) normalized.mkv 2>second-pass.raw || status=$?
  tr -d '\r' <warnings.raw >warnings.txt
  tr -d '\r' <second-pass.raw >second-pass.log

  [ "$(cat gainscout.status)" = 0 ] ||
    { cat warnings.txt >&2; fail "gainscout ended with status $(cat gainscout.status)"; }
  local options
  options=$(cat options.txt)
  [[ $options =~ ^-af\ loudnorm=linear=true:I=[^:]+:LRA=[^:]+:TP=[^:]+:measured_I=[^:]+:measured_TP=[^:]+:measured_LRA=[^:]+:measured_thresh=[^:]+:offset=[^:]+:print_format=summary$ ]] ||
    fail "unexpected option string: $options"
  if grep -qv '^gainscout: warning: ' warnings.txt; then
    cat warnings.txt >&2
    fail "standard error holds more than warnings"
  fi

  local predicted=linear below=
  [ -s warnings.txt ] && predicted=dynamic
  grep -q '^gainscout: warning: .*: the second pass will fail: ' warnings.txt && predicted=fails
  if grep -q '^gainscout: warning: .*: loudnorm gives an input shorter than 3 s one gain, ' \
    warnings.txt; then
    predicted=linear below=1
  fi

  local result
  result=$(sed -n 's/^.*Normalization Type: *//p' second-pass.log)
  if [ "$status" -ne 0 ] || [ ! -s normalized.mkv ]; then
    [ -z "$result" ] || fail "the second pass failed after normalizing ($result)"
    # loudnorm itself must have refused a value, not something else gone wrong.
    grep -Eq 'out of range|Unable to parse option value' second-pass.log ||
      { tail -5 second-pass.log >&2; fail "the second pass failed, but not on a measured value"; }
    result=fails
  else
    [ -n "$result" ] || { tail -5 second-pass.log >&2; fail "no Normalization Type line"; }
    result=${result,,}
  fi

  local targets
  targets=$(sed -n 's/^.*:\(I=[^:]*\):\(LRA=[^:]*\):\(TP=[^:]*\):.*$/\1 \2 \3/p' <<<"$options")
  [ -n "${first_check:-}" ] || first_check="$input $targets"
  printf '| %s | %s | %s | %s | %s | %s |\n' "$case_name" "$version" "$targets" \
    "$(sed 's/^gainscout: warning: //' warnings.txt | paste -sd '/' | sed 's|/| / |g')" \
    "$result" "$status"
  [ "$predicted" = "$result" ] ||
    fail "the warnings ($(wc -l <warnings.txt)) say $predicted, ffmpeg's second pass: $result"
  [ "$result" = "$expected" ] || fail "the case is meant to be $expected, not $result"
  if [ "$result" = linear ] && [ -n "$below" ]; then
    # Below I, by at least what the peak leaves (the remedy's I is the most it can reach).
    local level most
    level=$(integrated_loudness normalized.mkv)
    most=$(remedy '(I \([-0-9.]*\)) with any ffmpeg')
    awk -v l="$level" -v m="$most" 'BEGIN { exit !(l != "" && l <= m + 0.5) }' ||
      fail "the short input lands at $level LUFS, above the $most that its peak allows"
    echo "the short input lands at $level LUFS, below I; its peak allows $most"
  elif [ "$result" = linear ] && [ -z "${loudness_unchecked:-}" ]; then
    local target=${targets%% *}
    expect_near "$(integrated_loudness normalized.mkv)" "${target#I=}"
  fi
}

# The target a warning names as a remedy. remedy PATTERN: PATTERN picks the figure out of the
# warnings of the last check.
remedy() {
  local value
  value=$(sed -n "s/.*$1.*/\\1/p" warnings.txt | head -1)
  [ -n "$value" ] || fail "no remedy matching '$1' among the warnings"
  printf '%s' "$value"
}

noise() {  # noise FILE: pink noise whose level drifts slowly, 30 s; loudness range 2.80 LU
  generate "$1" -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=30:seed=7" \
    -af "volume='0.85+0.15*sin(2*PI*t/15)':eval=frame"
}

alternating() {  # alternating FILE: pink noise, 3 s loud and 3 s 26 dB quieter, 30 s; 20.70 LU
  generate "$1" -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=30:seed=11" \
    -af "volume='if(lt(mod(t,6),3),1,0.05)':eval=frame"
}

case $case_name in
  varying_noise)
    noise in.wav
    check in.wav linear
    ;;
  short_tone)
    # Shorter than 3 s: loudnorm applies one gain, though the range measures 0.00.
    generate in.wav -f lavfi -i "sine=frequency=440:duration=2"
    # ffmpeg 4.1 does so as well, but with another gain than the one it reports: the tone ends
    # at -21.1 LUFS for -16, whatever gainscout passes on.
    [ "$build" = windows-4.1 ] && loudness_unchecked=1
    check in.wav linear
    ;;
  short_peaks)
    # Shorter than 3 s, with clicks that the gain to I would take above TP: the one gain that
    # loudnorm gives it misses I, and the warning's own remedy, one volume gain, lands at TP and
    # at the I it names.
    generate in.wav -f lavfi \
      -i "aevalsrc=0.03*sin(2*PI*440*t)+0.5*lt(mod(t\,0.25)\,0.0004):s=44100:d=2.5"
    check in.wav linear
    gain=$(remedy '-af volume=\([-0-9.]*\)dB')
    level=$(remedy '(I \([-0-9.]*\)) with any ffmpeg')
    run_ffmpeg -y -i in.wav -af "volume=${gain}dB" remedied.wav 2>/dev/null ||
      fail "the volume remedy does not run"
    read -r measured peak < <(meter_figures remedied.wav)
    echo "-af volume=${gain}dB: I $measured LUFS, TP $peak dBTP; the warning said I $level, TP -1"
    expect_numbers "the remedied file and the warning" "$measured" "$peak" "$level"
    awk -v m="$measured" -v l="$level" -v p="$peak" \
      'BEGIN { d = m - l; exit !(d <= 0.15 && d >= -0.15 && p <= -0.9) }' ||
      fail "the volume remedy lands at I $measured and TP $peak"
    ;;
  too_loud)
    # At -15 LUFS the noise's true peak (-27.33 dBTP at -42.13 LUFS) would reach -0.20 dBTP.
    noise in.wav
    check in.wav dynamic -i -15
    grep -q 'the true peak would reach' warnings.txt || fail "no warning about the true peak"
    i=$(remedy 'an I of \([-0-9.]*\) or lower')
    tp=$(remedy 'a TP of \([-0-9.]*\) or higher')
    check in.wav linear -i "$i"
    check in.wav linear -i -15 -t "$tp"
    # The tenths just short of those remedies: in decimals the peak would equal TP, but in
    # binary64 it lies a little above (-0.9999999999999964 > -1), and loudnorm goes dynamic.
    check in.wav dynamic -i -15.8
    check in.wav dynamic -i -15 -t -0.2
    ;;
  alternating)
    alternating in.wav
    check in.wav dynamic
    grep -q 'the measured loudness range .* is above LRA' warnings.txt ||
      fail "no warning about the loudness range"
    lra=$(remedy 'an LRA of \([0-9.]*\) or more')
    if [ "$build" = windows-4.1 ]; then
      # ffmpeg 4.1 takes an LRA up to 20 only: its first pass rejects the remedy, and at its
      # largest LRA the pass stays dynamic.
      status=0
      run_gainscout --lra="$lra" in.wav >/dev/null 2>err.txt || status=$?
      [ "$status" -eq 101 ] || fail "an LRA of $lra: status $status"
      grep -q "Error setting option LRA to value $lra" err.txt ||
        fail "ffmpeg 4.1 took an LRA of $lra"
      check in.wav dynamic --lra=20
    else
      check in.wav linear --lra="$lra"
    fi
    ;;
  too_loud_and_alternating)
    alternating in.wav
    check in.wav dynamic -i -12
    # One warning for each cause, and one about the 192 kHz of the dynamic mode.
    [ "$(wc -l <warnings.txt)" -eq 3 ] || fail "expected three warnings"
    grep -q "resamples to 192 kHz.*add -ar 48000 (the input's rate)" warnings.txt ||
      fail "no warning about the sample rate"
    ;;
  steady_tone)
    generate in.wav -f lavfi -i "sine=frequency=440:duration=10"
    check in.wav dynamic
    grep -q 'loudness range of 0.00' warnings.txt || fail "no warning about the range of 0.00"
    ;;
  silence)
    generate in.wav -f lavfi -i "anullsrc=channel_layout=stereo:sample_rate=44100" -t 10
    check in.wav fails
    grep -q 'no measurable loudness' warnings.txt || fail "no warning about the silence"
    ;;
  target_out_of_range)
    # loudnorm rejects the target, so ffmpeg prints no report: the fatal report shows why.
    generate in.wav -f lavfi -i "sine=frequency=440:duration=2"
    status=0
    out=$(run_gainscout -i 10 in.wav 2>err.raw) || status=$?
    tr -d '\r' <err.raw >err.txt
    cat err.txt
    # Beneath the first line the cause in the user's words, with loudnorm's own range for I
    # (every build keeps its rejection line for this note, ffmpeg 4.1 too, which writes eight
    # more after it).
    expect_fatal_note "$status" "$out" err.txt \
      "note: loudnorm takes I from -70 to -5, not 10: give -i (--i) a value in that range"
    note="note: ffmpeg printed no loudness report; the line that says why, then how its output ended:"
    [ "$(sed -n 3p err.txt)" = "$note" ] || fail "no note on the missing report beneath it"
    # Then ffmpeg's lines, indented and quoted, loudnorm's rejection first, and the stack trace
    # hint.
    lines=$(awk 'NR > 3 && !/^    "/ { exit } NR > 3' err.txt)
    count=$(wc -l <<<"$lines")
    if [ -z "$lines" ] || [ "$count" -gt 9 ]; then
      fail "$count lines of ffmpeg's output"
    fi
    [[ $(sed -n "$((count + 4))p" err.txt) == "note: for a stack trace"* ]] ||
      fail "no stack trace hint after ffmpeg's lines"
    grep -q "Value 10\.000000 for parameter \\\\'I\\\\' out of range" <<<"$(head -1 <<<"$lines")" ||
      fail "ffmpeg's reason is not the first of its lines"
    ;;
  *) fail "unknown case $case_name" ;;
esac

if [ -n "$capture" ] && [ -n "${first_check:-}" ]; then
  read -r input i lra tp <<<"$first_check"
  run_ffmpeg -i "$input" -hide_banner -vn \
    -af "loudnorm=I=${i#I=}:LRA=${lra#LRA=}:tp=${tp#TP=}:print_format=json" -f null - \
    2>"$work/analysis.stderr"
  mkdir -p "$capture" && cp "$work/analysis.stderr" "$capture/$case_name.stderr" ||
    fail "cannot keep the capture in $capture"
fi
