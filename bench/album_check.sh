#!/usr/bin/env bash
# Figures of gainscout-folder's --album and --check-only, in one run on generated files:
#   - --album on one folder of 12 tracks (pink noise of 2 to 5 min at levels 10 dB apart, as
#     FLAC and as 128 kb/s MP3, and music-like tracks of the same lengths as 128 kb/s MP3: a
#     chord, drums and hi-hats of noise, an echo, a limiter) against the same folder without
#     --album, with -j 4 and -j N (the number of processors): the album's figures come from the
#     measurement that runs anyway, so what it may cost is the wait of an album's writes for its
#     last measurement, and the openings that show how far the encoder moves the level (an
#     output that lands off target, exit status 3, is no failure here);
#   - --check-only on the sets of bench/folder.sh (48 files of 10 s and 4 of 5 min, as WAV and
#     FLAC and as MP3) against one bare ebur128 pass a file under GNU parallel with the same jobs.
# Usage: bash bench/album_check.sh   (builds what it needs; needs hyperfine and GNU parallel,
# installed if missing). ALBUM_BENCH_RUNS sets the runs of each command (3).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/sets.sh"

require_build_tools
require_packages hyperfine parallel ffmpeg
build gainscout-folder

work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-album-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
runs=${ALBUM_BENCH_RUNS:-3}
folder="$build_dir/gainscout-folder"
processors=$(nproc)

# A chord that changes every 2 s, a bass drum, a snare and hi-hats of noise.
music() {  # music SECONDS ROOT AMPLITUDE
  local step="(1+0.25*mod(floor(t/2)\\,4))"
  local e="$3*(0.25*sin(2*PI*$2*$step*t)+0.18*sin(2*PI*$2*1.5*$step*t)+0.12*sin(2*PI*$2*2.52*t)"
  e+="+0.5*sin(2*PI*55*t)*exp(-12*mod(t\\,0.5))+0.3*(random(0)*2-1)*exp(-30*mod(t+0.25\\,0.5))"
  e+="+0.08*(random(1)*2-1)*exp(-60*mod(t\\,0.125)))"
  printf 'aevalsrc=exprs=%s|0.9*%s:s=44100:d=%s' "$e" "$e" "$1"
}

echo "== generating the sets" >&2
mkdir -p album-flac album-mp3 music-mp3
for n in $(seq 12); do
  seconds=$((120 + (n * 97) % 181))
  name=$(printf %02d "$n")
  amplitude=$(awk -v n="$n" 'BEGIN { printf "%.3f", 0.05 * 10 ^ ((n % 3) / 2) }')
  ffmpeg -nostdin -loglevel error -f lavfi -i "$(signal "$seconds" "$n" "$amplitude")" \
    -ar 44100 "album-flac/$name.flac"
  ffmpeg -nostdin -loglevel error -i "album-flac/$name.flac" -c:a libmp3lame \
    -b:a 128k "album-mp3/$name.mp3"
  root=$(awk -v n="$n" 'BEGIN { printf "%.2f", 110 * 2 ^ ((n % 5) / 12) }')
  amplitude=$(awk -v n="$n" 'BEGIN { printf "%.3f", 0.7 * 10 ^ (-(n % 4) / 20) }')
  ffmpeg -nostdin -loglevel error -f lavfi -i "$(music "$seconds" "$root" "$amplitude")" \
    -af "aecho=0.8:0.7:40|61:0.3|0.2,alimiter=limit=0.9:level=false" -c:a libmp3lame -b:a 128k \
    "music-mp3/$name.mp3"
done
folder_sets check/lossless check/lossy

ratio() {  # ratio JSON: the mean of the first command over that of the second, and both
  python3 - "$1" <<'PY'
import json, sys
means = [r["mean"] for r in json.load(open(sys.argv[1]))["results"]]
print(f"{means[0]:.2f} s | {means[1]:.2f} s | {means[0] / means[1]:.3f}")
PY
}

echo "| set | jobs | with --album | without | ratio |"
echo "|---|---|---|---|---|"
for set in album-flac album-mp3 music-mp3; do
  for jobs in 4 "$processors"; do
    hyperfine --runs "$runs" --export-json "$set-$jobs.json" --prepare 'rm -rf out' --style none -i \
      "$folder -j $jobs --album $set out" "$folder -j $jobs $set out" >&2
    echo "| $set | -j $jobs | $(ratio "$set-$jobs.json") |"
  done
done

echo
echo "| set | jobs | --check-only | ebur128 under parallel | ratio |"
echo "|---|---|---|---|---|"
for set in lossless lossy; do
  for jobs in 4 "$processors"; do
    hyperfine --runs "$runs" --export-json "check-$set-$jobs.json" --style none -i \
      "$folder -j $jobs --check-only check/$set" \
      "parallel -j $jobs ffmpeg -nostdin -hide_banner -i {} -af ebur128=peak=true -f null - ::: check/$set/*" >&2
    echo "| $set | -j $jobs | $(ratio "check-$set-$jobs.json") |"
  done
done
