#!/usr/bin/env bash
# Figures of gainscout-folder, in one run on generated files, against two floors under GNU
# parallel with the same number of jobs:
#   - loudnorm's two passes, as every loudnorm-based normalizer runs them: the analysis, then the
#     second pass with the measured values (taken beforehand with gainscout, not timed);
#   - a linear pipeline made by hand: one ebur128 pass, then one volume gain and the encoder
#     (and for lossy files a second ebur128 pass over the output, the check).
# On three sets: a lossless folder (48 WAVs of 10 s, 4 FLACs of 5 min), the same signals as MP3s
# (a lossy folder), and a 10-minute film with two audio tracks (one file: its two loudnorm
# passes by hand). Each set with -j 4 and -j N (the number of processors), the default run of
# the program (the check on) and --no-check.
# Then the program's own work, with a stand-in for ffmpeg (bench/folder_fake_ffmpeg.cpp) on
# 1,000 and 10,000 empty files: files per second and peak memory (two children a file: the
# analysis and the second pass; the files are WAVs, whose outputs are not checked).
# Usage: bash bench/folder.sh   (builds what it needs; needs hyperfine and GNU parallel,
# installed if missing). FOLDER_BENCH_RUNS sets the runs of each command (3), FOLDER_BENCH_JOBS
# the job counts ("4 N"), FOLDER_BENCH_SETS the sets ("lossless lossy film").
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/sets.sh"

require_build_tools
require_packages hyperfine time parallel
build gainscout gainscout-folder folder_fake_ffmpeg

work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-folder-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
runs=${FOLDER_BENCH_RUNS:-3}
folder="$build_dir/gainscout-folder"
gainscout="$build_dir/gainscout"

echo "== generating the sets" >&2
folder_sets lossless lossy
mkdir film
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc=size=320x180:rate=25:duration=600" \
  -f lavfi -i "$(signal 600 201),aformat=channel_layouts=stereo" -f lavfi -i "$(signal 600 202)" \
  -map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast -c:a aac -b:a 160k -ar 48000 \
  film/film.mkv

# The commands of the floors, one line a file (a film: one line, both tracks in each pass).
#   loudnorm SET: the analysis and the second pass with the values that gainscout measured.
#   linear SET [check]: ebur128, then volume with the gain to I lowered to TP, and for lossy
#   outputs the check.
# One file of the linear pipeline: ebur128, the gain to I lowered to TP, volume and the encoder,
# and for an MP3 the check. linear-one.sh INPUT OUTPUT CODEC
cat >linear-one.sh <<'SCRIPT'
read -r i p < <(ffmpeg -nostdin -hide_banner -i "$1" -af ebur128=peak=true -f null - 2>&1 |
  awk '/Integrated loudness:/ { s = 1 } s && $1 == "I:" { i = $2 } s && $1 == "Peak:" { p = $2 }
    END { print i, p }')
gain=$(awk -v i="$i" -v p="$p" 'BEGIN { g = -16 - i; if (-1 - p < g) g = -1 - p; printf "%.2f", g }')
# shellcheck disable=SC2086
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$1" -map 0:a -c:a $3 -af "volume=${gain}dB" \
  -ar 44100 "$2" || exit
[[ $2 != *.mp3 ]] || ffmpeg -nostdin -hide_banner -i "$2" -af ebur128=peak=true -f null - 2>/dev/null
SCRIPT
codec_of() {  # codec_of FILE: the encoder and its options, as the program picks them
  case $1 in
    *.wav) echo "pcm_s16le" ;;
    *.flac) echo "flac -sample_fmt s16" ;;
    *.mp3) echo "libmp3lame -b:a 128k" ;;
  esac
}
: >loudnorm-lossless
: >loudnorm-lossy
: >linear-lossless
: >linear-lossy
for set in lossless lossy; do
  for file in "$set"/*; do
    options=$("$gainscout" "$file" 2>/dev/null)
    printf 'ffmpeg -nostdin -hide_banner -i %q -vn -af loudnorm=I=-16:LRA=6:tp=-1:print_format=json -f null - 2>/dev/null && ffmpeg -nostdin -hide_banner -loglevel error -y -i %q -map 0:a -c:a %s -filter:a %q -ar 44100 %q\n' \
      "$file" "$file" "$(codec_of "$file")" "${options#-af }" "bare/${file#*/}" >>"loudnorm-$set"
    printf 'bash linear-one.sh %q %q %q\n' "$file" "bare/${file#*/}" "$(codec_of "$file")" \
      >>"linear-$set"
  done
done
film_options() {  # film_options TRACK: gainscout's option string for one track of the film
  ffmpeg -nostdin -hide_banner -i film/film.mkv -map "0:a:$1" -c copy "track-$1.mka" -y \
    -loglevel error
  "$gainscout" "track-$1.mka" 2>/dev/null
}
film_a=$(film_options 0)
film_b=$(film_options 1)
printf 'ffmpeg -nostdin -hide_banner -i film/film.mkv -filter_complex "[0:a:0]loudnorm=I=-16:LRA=6:tp=-1:print_format=json[a];[0:a:1]loudnorm=I=-16:LRA=6:tp=-1:print_format=json[b]" -map "[a]" -map "[b]" -f null - 2>/dev/null && ffmpeg -nostdin -hide_banner -loglevel error -y -i film/film.mkv -map 0 -c copy -c:a aac -b:a 160k -filter:a:0 %q -filter:a:1 %q -ar 48000 bare/film.mkv\n' \
  "${film_a#-af }" "${film_b#-af }" >loudnorm-film

report() {  # report JSON JOBS SET: the table row of one hyperfine run
  python3 - "$@" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
jobs, name = sys.argv[2], sys.argv[3]
default = next(v for k, v in results.items() if k.startswith("gainscout-folder -j"))
unchecked = next(v for k, v in results.items() if "--no-check" in k)
loudnorm = results.get("loudnorm passes")
linear = results.get("linear pipeline")
row = f"| {name} | -j {jobs} | {default:.2f} s | {unchecked:.2f} s | {loudnorm:.2f} s | {default / loudnorm:.2f} |"
row += f" {linear:.2f} s | {default / linear:.2f} |" if linear else " | |"
print(row)
PY
}

echo "| set | jobs | gainscout-folder | --no-check | loudnorm's two passes | ratio | ebur128 + volume by hand | ratio |"
echo "|---|---|---|---|---|---|---|---|"
for set in ${FOLDER_BENCH_SETS:-lossless lossy film}; do
  for jobs in ${FOLDER_BENCH_JOBS:-4 $(nproc)}; do
    [ "$set" = film ] && [ "$jobs" != 4 ] && continue  # one file: the jobs change nothing
    commands=(-n "gainscout-folder -j $jobs" "$folder -j $jobs $set out"
      -n "gainscout-folder -j $jobs --no-check" "$folder -j $jobs --no-check $set out"
      -n "loudnorm passes" "parallel --will-cite -j $jobs < loudnorm-$set")
    [ -f "linear-$set" ] &&
      commands+=(-n "linear pipeline" "parallel --will-cite -j $jobs < linear-$set")
    hyperfine --runs "$runs" --export-json "$set-$jobs.json" --prepare 'rm -rf out bare; mkdir bare' \
      --style none "${commands[@]}" >&2
    report "$set-$jobs.json" "$jobs" "$set"
  done
done

echo "== the folder program's own work, with the stand-in for ffmpeg" >&2
for count in 1000 10000; do
  rm -rf tiny && mkdir tiny
  python3 - "$count" <<'PY'
import os, sys
for i in range(int(sys.argv[1])):
    folder = f"tiny/d{i // 100:03d}"
    os.makedirs(folder, exist_ok=True)
    open(f"{folder}/f{i:05d}.wav", "w").close()
PY
  rm -rf tiny-out
  PATH="$build_dir/bench/folder_fake:$PATH" /usr/bin/time -f '%e %M' -o time.txt \
    "$folder" tiny tiny-out >tiny.out 2>tiny.err
  read -r seconds kilobytes <time.txt
  tail -n 1 tiny.out
  python3 -c "import sys; n, s, k = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]); \
print(f'{n} files: {s:.2f} s, {n / s:.0f} files per second, peak memory {k / 1024:.1f} MiB')" \
    "$count" "$seconds" "$kilobytes"
done
