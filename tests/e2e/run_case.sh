#!/usr/bin/env bash
# End-to-end checks with a real ffmpeg, done as a user does them: run gainscout on a file, paste
# its output into the second pass exactly as the help text's Bash example does, and measure the
# result with ffmpeg's ebur128 filter.
#
# run_case.sh CASE GAINSCOUT
# Exit status 0: passed, 77: skipped (said why), anything else: failed.
set -uo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/e2e_common.sh"

case_name=$1
gainscout=$2
fetch="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/fetch-ffmpeg.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
exec </dev/null

# Runs the first pass, checks the option string's shape, runs the second pass as the help text
# shows it and checks the loudness. normalize TARGET_I FILE [OPTIONS...]
# With first_pass_path set, gainscout runs with that PATH, so that its first pass uses another
# ffmpeg while the second pass and the measurement use Debian's.
normalize() {
  local target=$1 input=$2
  shift 2
  local options status=0
  options=$(PATH="${first_pass_path:-$PATH}" "$gainscout" "$@" "$input" 2>warnings.txt) ||
    status=$?
  cat warnings.txt
  [ "$status" -eq 0 ] || fail "gainscout ended with status $status"
  echo "options: $options"
  [[ $options =~ ^-af\ loudnorm=linear=true:I=[^:]+:LRA=[^:]+:TP=[^:]+:measured_I=-?[0-9.]+:measured_TP=-?[0-9.]+:measured_LRA=[0-9.]+:measured_thresh=-?[0-9.]+:offset=-?[0-9.]+:print_format=summary$ ]] ||
    fail "unexpected option string: $options"
  rm -f normalized.mkv
  ffmpeg -i "$input" -c:v copy -c:a libopus $(PATH="${first_pass_path:-$PATH}" "$gainscout" "$@" "$input") normalized.mkv \
    2>second-pass.log || { cat second-pass.log >&2; fail "second pass failed"; }
  # loudnorm takes a measured range of 0 (a steady tone) as not given and then normalizes
  # dynamically; a signal with some range must get the linear gain the string asks for.
  # gainscout warns exactly when it will not be.
  if [ -n "${expect_linear:-}" ]; then
    grep -q 'Normalization Type: *Linear' second-pass.log || fail "the second pass was not linear"
    [ ! -s warnings.txt ] || fail "gainscout warned about a second pass that is linear"
  fi
  expect_near "$(integrated_loudness normalized.mkv)" "$target"
}

# A directory whose ffmpeg is the 7.1 build from the npm registry (checked and cached by the
# fetch script, which scripts/test.sh runs before the tests), with its libraries found beside it.
ffmpeg_7_1() {
  local program
  program=$(bash "$fetch" --cached-only linux) || {
    echo "SKIPPED: ffmpeg 7.1 for Linux is not at hand (see above)" >&2
    exit 77
  }
  local package
  package=$(dirname "$program")
  mkdir -p ffmpeg-7.1
  printf '#!/bin/sh\nLD_LIBRARY_PATH="%s" exec "%s" "$@"\n' "$package" "$program" >ffmpeg-7.1/ffmpeg
  chmod +x ffmpeg-7.1/ffmpeg
  echo "$work/ffmpeg-7.1"
}

# A run that fails as a user's mistake makes it fail, with Debian's ffmpeg and with 7.1 (when it
# is at hand): status 101, nothing on standard output, the fatal report's first line, the note
# in the user's words right beneath it, and the stack trace hint last.
# fails_with_note INPUT NOTE [GAINSCOUT-OPTIONS...]
fails_with_note() {
  local input=$1 note=$2
  shift 2
  local paths=("$PATH") program
  if program=$(bash "$fetch" --cached-only linux 2>/dev/null); then
    paths+=("$(ffmpeg_7_1):$PATH")
  else
    echo "ffmpeg 7.1 for Linux is not at hand: checked with Debian's ffmpeg only"
  fi
  [ -z "${no_ffmpeg:-}" ] || paths=("$work/no-ffmpeg-here")
  local path status out
  for path in "${paths[@]}"; do
    status=0
    out=$(PATH="$path" "$gainscout" "$@" "$input" 2>err.txt) || status=$?
    cat err.txt
    expect_fatal_note "$status" "$out" err.txt "$note"
  done
}

case $case_name in
  quiet_tone)
    generate tone.wav -f lavfi -i "sine=frequency=440:duration=10" -af volume=-30dB
    normalize -16 tone.wav
    ;;
  pink_noise_with_targets)
    generate noise.flac -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=10:seed=7"
    expect_linear=1 normalize -23 noise.flac -i -23 --lra=7 -t -2
    ;;
  video_with_audio)
    generate clip.mkv -f lavfi -i "testsrc=size=160x120:rate=10:duration=8" \
      -f lavfi -i "sine=frequency=220:duration=8" -c:v mpeg4 -c:a flac -shortest
    normalize -16 clip.mkv
    ;;
  unicode_file_name)
    name="my sóng – ünïcødé 🎵 take 1.wav"
    generate "$name" -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:duration=10:seed=3"
    expect_linear=1 normalize -20 "$name" --i=-20
    ;;
  ffmpeg_7_1)
    directory=$(ffmpeg_7_1) || exit $?
    generate tone.wav -f lavfi -i "sine=frequency=440:duration=10" -af volume=-30dB
    debian=$("$gainscout" tone.wav) || fail "gainscout with ffmpeg 5.1 ended with status $?"
    options=$(PATH="$directory:$PATH" "$gainscout" tone.wav) ||
      fail "gainscout with ffmpeg 7.1 ended with status $?"
    echo "ffmpeg 7.1: $options"
    # Both builds measure the same file the same way.
    [ "$options" = "$debian" ] || fail "ffmpeg 7.1 gave '$options', ffmpeg 5.1 '$debian'"
    first_pass_path="$directory:$PATH" normalize -16 tone.wav
    ;;
  two_audio_tracks)
    # A film with a quiet dialogue track and a loud commentary: the warning names the track that
    # was measured, and the second pass done as it says leaves the other track out.
    generate film.mkv -f lavfi -i "testsrc=size=160x120:rate=10:duration=10" \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.02:duration=10:seed=1" \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:duration=10:seed=2" \
      -map 0 -map 1 -map 2 -c:v mpeg4 -c:a flac -metadata:s:a:1 title=Commentary
    options=$("$gainscout" film.mkv 2>warnings.txt) || fail "gainscout ended with status $?"
    cat warnings.txt
    grep -q '^gainscout: warning: film.mkv: the input has 2 audio streams and loudnorm measured stream 0:1 only: .*(-map 0:v? -map 0:1).*(ffmpeg -i film.mkv -map 0:2 -c copy track.mka)$' \
      warnings.txt || fail "no warning about the second audio stream"
    ffmpeg -nostdin -i film.mkv -map 0:v? -map 0:1 -c:v copy -c:a flac $options normalized.mkv \
      2>second-pass.log || { cat second-pass.log >&2; fail "second pass failed"; }
    streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 normalized.mkv | paste -sd,)
    [ "$streams" = video,audio ] || fail "normalized.mkv holds $streams"
    expect_near "$(integrated_loudness normalized.mkv)" -16
    # The other track, extracted as the warning says and measured on its own.
    ffmpeg -nostdin -loglevel error -i film.mkv -map 0:2 -c copy track.mka ||
      fail "cannot extract the second track"
    options=$("$gainscout" track.mka 2>warnings.txt) || fail "gainscout ended with status $?"
    [ ! -s warnings.txt ] || { cat warnings.txt; fail "warnings for a single track"; }
    ffmpeg -nostdin -i track.mka $options commentary.flac 2>second-pass.log ||
      { cat second-pass.log >&2; fail "second pass of the commentary failed"; }
    expect_near "$(integrated_loudness commentary.flac)" -16
    ;;
  missing_input)
    fails_with_note "no such file.wav" \
      "note: the input no such file.wav does not exist: check its name and the folder it is in (ffmpeg: No such file or directory)"
    ;;
  folder_input)
    mkdir "My Music"
    fails_with_note "My Music" \
      "note: the input My Music is a folder: gainscout measures one file at a time (ffmpeg: Is a directory)"
    ;;
  unreadable_input)
    printf 'this is not audio\n' >notes.wav
    fails_with_note notes.wav \
      "note: the input notes.wav is not media that ffmpeg can read: check that it is an audio or video file, and whole (ffmpeg: Invalid data found when processing input)"
    ;;
  no_audio)
    generate "silent film.mkv" -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" \
      -f lavfi -i "anoisesrc=duration=2" -map 0 -map 1 -c:v mpeg4 -c:a flac
    ffmpeg -nostdin -loglevel error -i "silent film.mkv" -map 0:v -c copy "no audio.mkv" ||
      fail "cannot make the video without audio"
    fails_with_note "no audio.mkv" \
      "note: the input no audio.mkv has no audio stream to measure (it has 1 video stream)"
    ;;
  damaged_input)
    # A recording with damaged frames is measured as before, with one warning that counts
    # ffmpeg's decoding errors and quotes the first; the option string and the status stay.
    generate whole.mp3 -f lavfi \
      -i "anoisesrc=color=pink:amplitude=0.3:duration=20:seed=3,volume='0.6+0.4*sin(t/2)':eval=frame" \
      -c:a libmp3lame -b:a 128k
    python3 - <<'PY'
data = bytearray(open("whole.mp3", "rb").read())
for k in range(20):
    at = len(data) // 4 + k * 4000
    data[at:at + 40] = bytes((at * 7 + j * 13) % 256 for j in range(40))
open("damaged.mp3", "wb").write(data)
PY
    status=0
    options=$("$gainscout" damaged.mp3 2>warnings.txt) || status=$?
    cat warnings.txt
    [ "$status" -eq 0 ] || fail "gainscout ended with status $status"
    [[ $options == "-af loudnorm=linear=true:"* ]] || fail "no option string: $options"
    [ "$(grep -c 'decoding error' warnings.txt)" = 1 ] || fail "not one warning of decoding errors"
    tail -n 1 warnings.txt | grep -qE '^gainscout: warning: damaged.mp3: ffmpeg reported [0-9]+ decoding errors?; the measurement covers what it could decode: "' ||
      fail "the decoding errors are not the last warning"
    "$gainscout" whole.mp3 >/dev/null 2>warnings.txt || fail "the whole file failed"
    ! grep -q 'decoding error' warnings.txt || fail "a whole file was warned of decoding errors"
    ;;
  word_for_target)
    generate tone.wav -f lavfi -i "sine=frequency=440:duration=3"
    fails_with_note tone.wav "note: -l (--lra) takes a number such as 7 or 11, not \"wide\"" \
      --lra wide
    ;;
  rejected_target)
    generate tone.wav -f lavfi -i "sine=frequency=440:duration=3"
    fails_with_note tone.wav \
      "note: loudnorm takes TP from -9 to 0, not 3: give -t (--tp) a value in that range" -t 3
    ;;
  no_ffmpeg)
    generate tone.wav -f lavfi -i "sine=frequency=440:duration=3"
    no_ffmpeg=1 fails_with_note tone.wav \
      "note: gainscout runs ffmpeg from the PATH, and no folder on it holds one: install ffmpeg (on Debian and Ubuntu: sudo apt install ffmpeg) or put the folder that holds it on the PATH"
    ;;
  *) fail "unknown case $case_name" ;;
esac
