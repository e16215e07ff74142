#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (and ASan/UBSan) into build-fuzz/ and runs each of
# them for the given number of seconds (30 by default), all at once. New inputs are kept in
# build-fuzz/corpus/<what>/, seeded from fuzz/corpus/<what>/; a crash leaves its input in
# build-fuzz/artifacts/ and fails the run.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds=${1:-30}
fuzz_dir="$repo/build-fuzz"
require_packages clang libclang-rt-14-dev cmake ninja-build
configure "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DGAINSCOUT_FUZZ=ON -DGAINSCOUT_SANITIZE=ON -DBUILD_TESTING=OFF -DGAINSCOUT_BENCH=OFF
cmake --build "$fuzz_dir" >&2

mkdir -p "$fuzz_dir/artifacts"
pids=()
names=()
for target in "$fuzz_dir"/fuzz/fuzz_*; do
  what=${target##*/fuzz_}
  mkdir -p "$fuzz_dir/corpus/$what"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$fuzz_dir/artifacts/$what-" \
    "$fuzz_dir/corpus/$what" "$repo/fuzz/corpus/$what" >"$fuzz_dir/$what.log" 2>&1 &
  pids+=($!)
  names+=("$what")
done
failed=0
for index in "${!pids[@]}"; do
  if wait "${pids[$index]}"; then
    echo "fuzz_${names[$index]}: $(grep -E '^Done [0-9]+ runs' "$fuzz_dir/${names[$index]}.log" || echo done)"
  else
    echo "fuzz_${names[$index]}: FAILED, see $fuzz_dir/${names[$index]}.log" >&2
    tail -n 30 "$fuzz_dir/${names[$index]}.log" >&2
    failed=1
  fi
done
exit "$failed"
