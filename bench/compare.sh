#!/usr/bin/env bash
# Whole-command figures, side by side in one run on the same generated files:
#   - gainscout against the same ffmpeg analysis command run alone, on 60 s and 1 s of audio,
#     and on 60 s with standard error a terminal, where the progress line is drawn;
#   - start-up: gainscout -V against true;
#   - the drain and decode of a 1 GiB standard error against a plain pipe drain, and peak memory;
#   - the target conversions against the standard library.
# Usage: bash bench/compare.sh   (builds what it needs; needs hyperfine, installed if missing)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

require_build_tools
require_packages hyperfine time
build gainscout gainscout_target_value_bench

work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
gainscout="$build_dir/gainscout"
filter='loudnorm=I=-16:LRA=6:tp=-1:print_format=json'

for seconds in 1 60; do
  ffmpeg -nostdin -hide_banner -loglevel error -f lavfi \
    -i "anoisesrc=color=pink:amplitude=0.1:duration=$seconds:seed=1" "noise-$seconds.wav"
  echo "== $seconds s of pink noise: gainscout against ffmpeg alone"
  hyperfine -N --warmup 3 --runs "$([ "$seconds" = 60 ] && echo 15 || echo 60)" \
    --export-json "run-$seconds.json" \
    "ffmpeg -i noise-$seconds.wav -hide_banner -vn -af $filter -f null -" \
    "$gainscout noise-$seconds.wav"
  python3 - "run-$seconds.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ffmpeg, gainscout = results[0]["mean"], results[1]["mean"]
print(f"ratio gainscout / ffmpeg alone: {gainscout / ffmpeg:.4f} "
      f"({gainscout * 1000:.2f} ms against {ffmpeg * 1000:.2f} ms)")
PY
done

# The progress line shows only on a terminal: the same 60 s run with standard error a
# pseudo-terminal (script(1)), where ffmpeg alone draws its own stats line there.
echo "== 60 s on a terminal: gainscout (with its progress line) against ffmpeg alone"
TERM=xterm hyperfine -N --warmup 3 --runs 15 --export-json terminal.json \
  "script -qec 'ffmpeg -i noise-60.wav -hide_banner -vn -af $filter -f null -' /dev/null" \
  "script -qec '$gainscout noise-60.wav' /dev/null"
python3 - terminal.json <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(f"ratio on a terminal: {results[1]['mean'] / results[0]['mean']:.4f}")
PY

echo "== start-up: gainscout -V against true"
hyperfine -N --warmup 20 --runs 1000 --export-json startup.json "$gainscout -V" "true"
python3 - startup.json <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(f"difference: {(results[0]['mean'] - results[1]['mean']) * 1000:.3f} ms")
PY

echo "== reading 16 MiB, 256 MiB and 1 GiB of ffmpeg warnings"
bash "$repo/bench/drain.sh"

echo "== target conversions against std::from_chars / std::to_chars"
"$build_dir/bench/gainscout_target_value_bench" --benchmark_min_time=0.2
