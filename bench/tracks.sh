#!/usr/bin/env bash
# Figures of gainscout-folder's work on every track and its check of what it wrote:
#   - the analysis of a film with three audio tracks (gainscout-folder -n) against one bare
#     ffmpeg pass that decodes the three tracks into the null muxer, the same pass with a loudnorm
#     on each track, and three gainscout runs on the tracks extracted beforehand;
#   - the cost of the check, as a share of the whole job, on a lossy and a lossless folder;
#   - every output track of a folder of Opus, AAC, MP3, FLAC and WAV files, linear and dynamic:
#     its codec and its I and TP as ebur128 measures them, without the check and with it.
# Usage: bash bench/tracks.sh   (builds what it needs; needs hyperfine, installed if missing).
# TRACKS_BENCH_RUNS sets the runs of each command (3).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

require_build_tools
require_packages hyperfine
build gainscout gainscout-folder

work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-tracks-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
runs=${TRACKS_BENCH_RUNS:-3}
folder="$build_dir/gainscout-folder"
gainscout="$build_dir/gainscout"
filter='I=-16:LRA=6:tp=-1:print_format=json'

noise() {  # noise SECONDS SEED LEVEL
  printf "anoisesrc=color=pink:amplitude=%s:duration=%s:seed=%s,volume='0.6+0.4*sin(t/3)':eval=frame" \
    "$3" "$1" "$2"
}

echo "== a film of 3 minutes with three audio tracks" >&2
mkdir film
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc=size=320x240:rate=25:duration=180" \
  -f lavfi -i "$(noise 180 1 0.3)" -f lavfi -i "$(noise 180 2 0.1)" -f lavfi -i "$(noise 180 3 0.02)" \
  -map 0 -map 1 -map 2 -map 3 -c:v mpeg4 -c:a aac -b:a 128k film/film.mkv
for track in 0 1 2; do
  ffmpeg -nostdin -loglevel error -i film/film.mkv -map "0:a:$track" -c copy "track-$track.mka"
done
each=()
for track in 0 1 2; do each+=(-filter:a:$track "loudnorm@track$track=$filter"); done
hyperfine --runs "$runs" --export-json analysis.json \
  "$folder -n film out" \
  "ffmpeg -nostdin -hide_banner -i film/film.mkv -map 0:a -f null -" \
  "ffmpeg -nostdin -hide_banner -i film/film.mkv -map 0:a ${each[*]} -f null -" \
  "sh -c '$gainscout track-0.mka >/dev/null 2>&1; $gainscout track-1.mka >/dev/null 2>&1; $gainscout track-2.mka >/dev/null 2>&1'"
python3 - analysis.json <<'PY'
import json, sys
program, decode, filtered, three = (r["mean"] for r in json.load(open(sys.argv[1]))["results"])
print(f"analysis of three tracks: gainscout-folder -n {program:.2f} s; bare decode {decode:.2f} s "
      f"(ratio {program / decode:.2f}); bare with the three loudnorm {filtered:.2f} s "
      f"(ratio {program / filtered:.3f}); three gainscout runs {three:.2f} s "
      f"(ratio {program / three:.2f})")
PY

echo "== the check's cost on a lossy and a lossless folder" >&2
mkdir lossy lossless
for n in 1 2 3 4; do
  source=$(noise 60 "$((10 + n))" 0.3)
  ffmpeg -nostdin -loglevel error -f lavfi -i "$source" -ar 44100 -c:a libmp3lame -b:a 96k "lossy/$n.mp3"
  ffmpeg -nostdin -loglevel error -f lavfi -i "$source" -ar 48000 -c:a libopus -b:a 64k "lossy/$n.opus"
  ffmpeg -nostdin -loglevel error -f lavfi -i "$source" -ar 44100 -c:a aac -b:a 128k "lossy/$n.m4a"
  ffmpeg -nostdin -loglevel error -f lavfi -i "$source" -ar 44100 "lossless/$n.flac"
  ffmpeg -nostdin -loglevel error -f lavfi -i "$source" -ar 44100 "lossless/$n.wav"
done
for kind in lossy lossless; do
  hyperfine --runs "$runs" --export-json "check-$kind.json" --prepare "rm -rf out-$kind" \
    "$folder $kind out-$kind" "$folder --no-check $kind out-$kind"
  python3 - "check-$kind.json" "$kind" <<'PY'
import json, sys
checked, unchecked = (r["mean"] for r in json.load(open(sys.argv[1]))["results"])
print(f"{sys.argv[2]} folder: {checked:.2f} s with the check, {unchecked:.2f} s without: the check "
      f"is {100 * (checked - unchecked) / checked:.0f}% of the job")
PY
done

echo "== every output track, without the check and with it" >&2
mkdir table
cp lossy/1.mp3 lossy/1.opus lossy/1.m4a lossless/1.flac lossless/1.wav table/
# A steady tone is normalized dynamically; speech-like noise with a wide range too.
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=30" -c:a libmp3lame \
  -b:a 64k table/tone.mp3
ffmpeg -nostdin -loglevel error -f lavfi -i "$(noise 60 99 0.5)" -c:a aac -b:a 96k table/loud.m4a
"$folder" --no-check table before >/dev/null 2>&1
"$folder" table after >/dev/null 2>/dev/null
printf '| file | codec | I before | TP before | I after | TP after |\n|---|---|---|---|---|---|\n'
measure() {  # measure FILE: "I TP" as ebur128 gives them
  ffmpeg -nostdin -hide_banner -i "$1" -af ebur128=peak=true:framelog=verbose -f null - 2>&1 |
    awk '/Integrated loudness:/ { s = 1 } s && $1 == "I:" { i = $2 } s && $1 == "Peak:" { p = $2 }
      END { print i, p }'
}
for file in $(cd table && ls); do
  codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "after/$file")
  read -r i_before tp_before < <(measure "before/$file")
  read -r i_after tp_after < <(measure "after/$file")
  printf '| %s | %s | %s | %s | %s | %s |\n' "$file" "$codec" "$i_before" "$tp_before" "$i_after" \
    "$tp_after"
done
