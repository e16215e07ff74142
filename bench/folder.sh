#!/usr/bin/env bash
# Figures of gainscout-folder, in one run on generated files:
#   - a folder of 48 short files (10 s) and 4 long ones (5 min): the wall time of
#     gainscout-folder --no-check -j N against the same two passes run as bare ffmpeg commands by
#     GNU parallel -j N, and against the bash script that the program replaced (taken from the
#     history), for N = 4 and the number of processors; and gainscout-folder -j N with its
#     check of what it wrote, which costs a third ffmpeg a file;
#   - the folder program's own work, with a stand-in for ffmpeg (bench/folder_fake_ffmpeg.cpp)
#     on 1,000 and 10,000 empty files: files per second and peak memory (three children a file:
#     the analysis, the second pass and the check).
# Usage: bash bench/folder.sh   (builds what it needs; needs hyperfine and GNU parallel, installed
# if missing). FOLDER_BENCH_RUNS sets the runs of each command (3).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

require_build_tools
require_packages hyperfine time parallel
build gainscout gainscout-folder folder_fake_ffmpeg

work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-folder-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
runs=${FOLDER_BENCH_RUNS:-3}
folder="$build_dir/gainscout-folder"
mkdir bin
ln -s "$build_dir/gainscout" bin/gainscout
export PATH="$work/bin:$PATH"

# The bash script as it was last committed, for the comparison.
script_commit=$(git -C "$repo" log -n 1 --format=%H -- tools/gainscout-folder)
git -C "$repo" show "$script_commit^:tools/gainscout-folder" >old-folder
chmod +x old-folder

echo "== generating 48 files of 10 s and 4 of 5 min" >&2
mkdir in
signal() {  # signal SECONDS SEED
  printf "anoisesrc=color=pink:amplitude=0.2:duration=%s:seed=%s,volume='0.6+0.4*sin(t/3)':eval=frame" \
    "$1" "$2"
}
for n in $(seq 48); do
  ffmpeg -nostdin -loglevel error -f lavfi -i "$(signal 10 "$n")" -ar 44100 "in/short-$n.wav"
done
for n in 1 2 3 4; do
  ffmpeg -nostdin -loglevel error -f lavfi -i "$(signal 300 "$((100 + n))")" -ar 44100 \
    "in/long-$n.flac"
done

# The bare commands: each file's analysis and its second pass with the values that gainscout
# measured beforehand (not timed), as gainscout-folder runs them.
: >bare-commands
for file in in/*; do
  options=$(gainscout "$file" 2>/dev/null)
  codec=pcm_s16le
  [[ $file == *.flac ]] && codec="flac -sample_fmt s16"
  printf 'ffmpeg -nostdin -hide_banner -i %q -vn -af loudnorm=I=-16:LRA=6:tp=-1:print_format=json -f null - 2>/dev/null && ffmpeg -nostdin -hide_banner -loglevel error -y -i %q -map 0:0 -c:a %s -filter:a %q -ar 44100 %q\n' \
    "$file" "$file" "$codec" "${options#-af }" "bare/${file#in/}" >>bare-commands
done

for jobs in ${FOLDER_BENCH_JOBS:-4 $(nproc)}; do
  echo "== -j $jobs: gainscout-folder, bare ffmpeg by GNU parallel, the bash script" >&2
  hyperfine --runs "$runs" --export-json "folder-$jobs.json" \
    --prepare 'rm -rf out bare old; mkdir bare' \
    "$folder --no-check -j $jobs in out" \
    "parallel --will-cite -j $jobs < bare-commands" \
    "./old-folder -j $jobs in old" \
    "$folder -j $jobs in out"
  python3 - "folder-$jobs.json" "$jobs" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
program, bare, script, checked = (r["mean"] for r in results)
print(f"-j {sys.argv[2]}: gainscout-folder --no-check {program:.2f} s, bare ffmpeg by GNU "
      f"parallel {bare:.2f} s, the bash script {script:.2f} s; ratio to bare {program / bare:.3f}, "
      f"to the script {program / script:.3f}; with the check {checked:.2f} s "
      f"({checked / bare:.2f} times bare)")
PY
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
