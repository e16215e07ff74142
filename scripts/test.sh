#!/usr/bin/env bash
# Builds everything and runs every test: the fuzz targets for a short time, the whole suite in
# an ASan/UBSan build, the Windows build under wine, and last the suite in the release build
# (which ends the output with CTest's summary). The full exhaustive scan of the conversions is
# not among them: `ctest --test-dir build -L exhaustive` runs it (minutes on all cores).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
here="$repo/scripts"

require_build_tools
command -v npm >/dev/null || require_packages npm

echo "== fuzzing, 30 s a target" >&2
bash "$here/fuzz.sh" 30

echo "== the test suite with AddressSanitizer and UndefinedBehaviorSanitizer" >&2
sanitize_dir="$repo/build-sanitize"
if [ ! -f "$sanitize_dir/build.ninja" ]; then
  cmake -S "$repo" -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGAINSCOUT_SANITIZE=ON -DGAINSCOUT_BENCH=OFF -DGAINSCOUT_WERROR="$([ -n "${CI:-}" ] && echo ON || echo OFF)" >&2
fi
cmake --build "$sanitize_dir" >&2
(cd "$sanitize_dir" && ctest --output-on-failure -j "$(nproc)" -LE exhaustive -E 'values\.strided_scan' >&2)

echo "== the Windows build under wine" >&2
bash "$here/test-windows.sh" >&2

echo "== the test suite" >&2
build
bash "$here/test-packages.sh" >&2
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" -LE exhaustive
