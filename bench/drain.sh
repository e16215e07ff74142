#!/usr/bin/env bash
# The drain and decode of a large ffmpeg standard error (typical warning lines written by the
# fake ffmpeg, 256 MiB unless GAINSCOUT_DRAIN_MIB says otherwise): the measurement pass against
# a plain drain of the same output, and the pass's peak memory as a multiple of the text.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

require_build_tools
build gainscout_measure_drain_bench fake_ffmpeg
fake_dir="$build_dir/tests/support/fake-ffmpeg"
mib=${GAINSCOUT_DRAIN_MIB:-256}
export GAINSCOUT_FAKE_FFMPEG_DIR="$fake_dir" GAINSCOUT_DRAIN_MIB="$mib"

echo "== fake | cat > /dev/null, for reference ($mib MiB on standard error)"
for _ in 1 2 3; do
  /usr/bin/time -f "%e s wall" env FAKE_FFMPEG_STDERR_BYTES=$((mib << 20)) \
    sh -c "'$fake_dir/ffmpeg' 2>&1 >/dev/null </dev/null | cat >/dev/null"
done

echo "== benchmarks (wall-clock time; peak_per_text is the pass's peak RSS over the text size)"
"$build_dir/bench/gainscout_measure_drain_bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true "$@"
