#!/usr/bin/env bash
# The drain of a large ffmpeg standard error (typical warning lines written by the fake ffmpeg)
# at 16 MiB, 256 MiB and 1 GiB, or at the sizes in MiB given as arguments: the measurement pass
# (both pipes, as a run drains them, the line tail keeping the end of the text) against a plain
# drain that reads into a 64 KiB buffer and throws the bytes away, and the peak resident memory
# of a whole gainscout run over the same output.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

require_build_tools
require_packages time python3
build gainscout gainscout_measure_drain_bench fake_ffmpeg
fake_dir="$build_dir/tests/support/fake-ffmpeg"
fixture="$repo/tests/fixtures/ffmpeg-stderr/ffmpeg-5.1-linux.stderr"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(16 256 1024)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf '%-9s %-12s %-12s %-7s %-24s %s\n' "MiB" "drain ms" "pass ms" "ratio" "gainscout peak RSS MiB" \
  "stats: drain ms, with progress ms, ratio"
for mib in "${sizes[@]}"; do
  GAINSCOUT_FAKE_FFMPEG_DIR="$fake_dir" GAINSCOUT_DRAIN_MIB="$mib" \
    "$build_dir/bench/gainscout_measure_drain_bench" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$scratch/$mib.json"
  # The medians of three repetitions.
  read -r drain pass stats_drain stats_progress < <(python3 - "$scratch/$mib.json" <<'PY'
import json, sys
runs = {r["run_name"].split("/")[0]: r["real_time"]
        for r in json.load(open(sys.argv[1]))["benchmarks"] if r.get("aggregate_name") == "median"}
print(f'{runs["PlainDrain"]:.0f} {runs["MeasurementPass"]:.0f} {runs["PlainDrainOfStats"]:.0f} {runs["ProgressOfStats"]:.0f}')
PY
)
  # A whole run, the report after the warning lines; GNU time's peak is that of gainscout and
  # the fake together, whichever is larger.
  peak_kib=$(cd "$scratch" && env PATH="$fake_dir:$PATH" FAKE_FFMPEG_STDERR_BYTES=$((mib << 20)) \
    FAKE_FFMPEG_STDERR_FILE="$fixture" /usr/bin/time -f "%M" -o "$scratch/time" \
    "$build_dir/gainscout" in.wav >/dev/null && cat "$scratch/time")
  printf '%-9s %-12s %-12s %-7s %-24s %s\n' "$mib" "$drain" "$pass" \
    "$(awk "BEGIN { printf \"%.2f\", $pass / $drain }")" "$(awk "BEGIN { printf \"%.1f\", $peak_kib / 1024 }")" \
    "$stats_drain, $stats_progress, $(awk "BEGIN { printf \"%.2f\", $stats_progress / $stats_drain }")"
done
