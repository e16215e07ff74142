#!/usr/bin/env bash
# Builds everything and runs every test: first the format check (scripts/check-format.sh), then
# the fuzz targets for a short time, the whole suite in an ASan/UBSan build, the Windows build
# under wine, the suite built with clang, the end-to-end tests with ffmpeg 9
# (scripts/with-ffmpeg-9.sh), the packages (scripts/test-packages.sh), and last the suite in the
# release build with GCC (which ends the output with CTest's summary). The full exhaustive scan of the conversions is not among
# them: `ctest --test-dir build -L exhaustive` runs it (minutes on all cores).
# GAINSCOUT_SKIP_FORMAT_CHECK=1 leaves the format check out, for a local run while a tree is
# being formatted elsewhere; CI does not set it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
here="$repo/scripts"

require_build_tools
require_packages clang clang-format-14
# npm brings the other ffmpeg builds; the tests that need them skip without it.
command -v npm >/dev/null || require_packages npm ||
  echo "npm cannot be installed; the tests with the other ffmpeg builds are skipped" >&2

if [ -n "${GAINSCOUT_SKIP_FORMAT_CHECK:-}" ]; then
  echo "== the format check is skipped (GAINSCOUT_SKIP_FORMAT_CHECK)" >&2
else
  echo "== the format check" >&2
  bash "$here/check-format.sh"
fi

# ffmpeg 7.1 for Linux, for the end-to-end test e2e.ffmpeg_7_1: fetched here, not within the
# test's time limit. When it cannot be had, the tests that need it are skipped, which fails a
# run on CI unless GAINSCOUT_ALLOW_MISSING_FFMPEG=1 (missing_ffmpeg in common.sh).
fetch_ffmpeg linux "ffmpeg 7.1 for Linux cannot be had (see above): the tests that run it are skipped"

echo "== fuzzing, 30 s a target" >&2
bash "$here/fuzz.sh" 30

echo "== the test suite with AddressSanitizer and UndefinedBehaviorSanitizer" >&2
sanitize_dir="$repo/build-sanitize"
configure "$sanitize_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAINSCOUT_SANITIZE=ON \
  -DBUILD_TESTING=ON -DGAINSCOUT_BENCH=OFF
cmake --build "$sanitize_dir" >&2
(cd "$sanitize_dir" &&
  ctest --output-on-failure -j "$test_jobs" -LE exhaustive -E 'values\.strided_scan' >&2)

echo "== the Windows build under wine" >&2
bash "$here/test-windows.sh" >&2

echo "== the test suite and the benchmarks built with clang" >&2
clang_dir="$repo/build-clang"
configure "$clang_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DBUILD_TESTING=ON -DGAINSCOUT_BENCH=ON
cmake --build "$clang_dir" >&2
(cd "$clang_dir" && ctest --output-on-failure -j "$test_jobs" -LE exhaustive >&2)

echo "== the test suite" >&2
build
echo "== the end-to-end tests with ffmpeg 9" >&2
status=0
bash "$here/with-ffmpeg-9.sh" ctest --test-dir "$build_dir" --output-on-failure -j "$test_jobs" \
  -L e2e >&2 || status=$?
case $status in
  0) ;;
  77) missing_ffmpeg "ffmpeg 9 is not at hand here (see above): the end-to-end tests ran with 5.1 and 7.1 only" ;;
  *) exit "$status" ;;
esac
bash "$here/test-packages.sh" >&2
cd "$build_dir"
ctest --output-on-failure -j "$test_jobs" -LE exhaustive
