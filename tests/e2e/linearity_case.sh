#!/usr/bin/env bash
# Checks the prediction of the second pass against the real loudnorm filter: makes an input,
# runs the analysis pass exactly as gainscout does, predicts from its diagnostic output with
# linearity_probe, runs the second pass with the option string gainscout prints and compares
# its "Normalization Type:" (or its failure) with the prediction.
#
# linearity_case.sh CASE PROBE [debian|7.1]
#   CASE   varying_noise, short_tone, too_loud, alternating, too_loud_and_alternating,
#          steady_tone or silence
#   PROBE  the linearity_probe program of the test build
#   The inputs are made by Debian's ffmpeg; both passes run Debian's (the default) or the 7.1
#   build that scripts/fetch-ffmpeg.sh fetches.
# With LINEARITY_CAPTURE_DIR set, the analysis pass's standard error is kept there as
# CASE.stderr (the fixtures of tests/fixtures/linearity).
# Prints one table row: case, ffmpeg version, measured values, prediction, ffmpeg's result.
# Exit status 0: passed, 77: skipped (said why), anything else: failed.
set -uo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/e2e_common.sh"

case_name=$1
probe=$(realpath "$2")
build=${3:-debian}
fetch="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/fetch-ffmpeg.sh"
capture=${LINEARITY_CAPTURE_DIR:+$(realpath "$LINEARITY_CAPTURE_DIR")}
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-linearity.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
exec </dev/null

passes=ffmpeg
case $build in
  debian) ;;
  7.1)
    program=$(bash "$fetch" linux) || {
      echo "SKIPPED: ffmpeg 7.1 for Linux cannot be fetched (see above)" >&2
      exit 77
    }
    mkdir -p ffmpeg-7.1
    printf '#!/bin/sh\nLD_LIBRARY_PATH="%s" exec "%s" "$@"\n' "$(dirname "$program")" "$program" \
      >ffmpeg-7.1/ffmpeg
    chmod +x ffmpeg-7.1/ffmpeg
    passes=$work/ffmpeg-7.1/ffmpeg
    ;;
  *) fail "unknown ffmpeg build $build" ;;
esac
version=$("$passes" -version | awk 'NR == 1 { print $3 }')

# The analysis pass as gainscout runs it, then the prediction and the second pass.
# check INPUT I LRA TP EXPECTED; leaves the warnings in warnings.txt.
check() {
  local input=$1 i=$2 lra=$3 tp=$4 expected=$5
  "$passes" -i "$input" -hide_banner -vn -af "loudnorm=I=$i:LRA=$lra:tp=$tp:print_format=json" \
    -f null - 2>analysis.stderr
  local status=0
  "$probe" "$i" "$lra" "$tp" analysis.stderr >probe.txt 2>warnings.txt || status=$?
  [ "$status" -eq 0 ] || { cat warnings.txt >&2; fail "linearity_probe ended with status $status"; }
  local predicted options
  predicted=$(sed -n 1p probe.txt)
  options=$(sed -n 2p probe.txt)
  sed 's/^/  /' warnings.txt

  local result
  # Split at blanks as the help text's Bash example does.
  "$passes" -nostdin -hide_banner -i "$input" -vn $options -f null - 2>second.stderr || status=$?
  result=$(sed -n 's/^.*Normalization Type: *//p' second.stderr | tr -d '\r' | tr 'A-Z' 'a-z')
  if [ "$status" -ne 0 ]; then
    [ -z "$result" ] || fail "the second pass failed after normalizing ($result)"
    # loudnorm itself must have refused a value, not something else gone wrong.
    grep -Eq 'out of range|Unable to parse option value' second.stderr ||
      { tail -5 second.stderr >&2; fail "the second pass failed, but not on a measured value"; }
    result=fails
  fi
  [ -n "$result" ] || { tail -5 second.stderr >&2; fail "no Normalization Type line"; }

  local measured
  measured=$(echo "$options" | tr ':' '\n' | sed -n 's/^\(measured_[A-Za-z]*\|offset\)=//p' |
    paste -sd ' ')
  printf '| %s | %s | I=%s LRA=%s TP=%s | %s | %s | %s |\n' "$case_name" "$version" "$i" "$lra" \
    "$tp" "$measured" "$predicted" "$result"
  [ "$predicted" = "$result" ] || fail "predicted $predicted, ffmpeg normalized: $result"
  [ "$result" = "$expected" ] || fail "the case is meant to be $expected, not $result"
}

noise() {  # noise FILE SEED: pink noise whose level drifts slowly, 30 s
  generate "$1" -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=30:seed=$2" \
    -af "volume='0.85+0.15*sin(2*PI*t/15)':eval=frame"
}

alternating() {  # alternating FILE: pink noise, 3 s loud and 3 s 26 dB quieter, 30 s
  generate "$1" -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=30:seed=11" \
    -af "volume='if(lt(mod(t,6),3),1,0.05)':eval=frame"
}

# A remedy named by a warning, as a target that makes the second pass linear.
# remedy_check INPUT I LRA TP PATTERN: PATTERN picks the figure out of the warnings of the
# analysis kept in first.stderr and first-warnings.txt, which stay as they are.
remedy_check() {
  local input=$1 i=$2 lra=$3 tp=$4 pattern=$5 value
  value=$(sed -n "s/.*$pattern.*/\\1/p" first-warnings.txt | head -1)
  [ -n "$value" ] || fail "no remedy matching '$pattern' among the warnings"
  case $pattern in
    *"an I of"*) i=$value ;;
    *"a TP of"*) tp=$value ;;
    *"an LRA of"*) lra=$value ;;
  esac
  check "$input" "$i" "$lra" "$tp" linear
  cp first.stderr analysis.stderr
}

keep_first() { cp analysis.stderr first.stderr && cp warnings.txt first-warnings.txt; }

case $case_name in
  varying_noise)
    noise in.wav 7
    check in.wav -16 6 -1 linear
    ;;
  short_tone)
    generate in.wav -f lavfi -i "sine=frequency=440:duration=2"
    check in.wav -16 6 -1 linear
    ;;
  too_loud)
    noise in.wav 7
    check in.wav -15 6 -1 dynamic
    grep -q 'the true peak would reach' warnings.txt || fail "no warning about the true peak"
    keep_first
    remedy_check in.wav -15 6 -1 'an I of \([-0-9.]*\) or lower'
    remedy_check in.wav -15 6 -1 'a TP of \([-0-9.]*\) or higher'
    # The tenths just short of those remedies: in decimals the peak would equal TP, but in
    # binary64 it lies a little above (-0.9999999999999964 > -1), and loudnorm goes dynamic.
    check in.wav -15.8 6 -1 dynamic
    check in.wav -15 6 -0.2 dynamic
    cp first.stderr analysis.stderr
    ;;
  alternating)
    alternating in.wav
    check in.wav -16 6 -1 dynamic
    grep -q 'the measured loudness range .* is above LRA' warnings.txt ||
      fail "no warning about the loudness range"
    keep_first
    remedy_check in.wav -16 6 -1 'an LRA of \([0-9.]*\) or more'
    ;;
  too_loud_and_alternating)
    alternating in.wav
    check in.wav -12 6 -1 dynamic
    [ "$(wc -l <warnings.txt)" -eq 2 ] || fail "expected two warnings"
    ;;
  steady_tone)
    generate in.wav -f lavfi -i "sine=frequency=440:duration=10"
    check in.wav -16 6 -1 dynamic
    grep -q 'loudness range of 0.00' warnings.txt || fail "no warning about the range of 0.00"
    ;;
  silence)
    generate in.wav -f lavfi -i "anullsrc=channel_layout=stereo:sample_rate=44100" -t 10
    check in.wav -16 6 -1 fails
    grep -q 'no measurable loudness' warnings.txt || fail "no warning about the silence"
    ;;
  *) fail "unknown case $case_name" ;;
esac

if [ -n "$capture" ]; then
  mkdir -p "$capture" && cp analysis.stderr "$capture/$case_name.stderr" ||
    fail "cannot keep the capture in $capture"
fi
