#!/usr/bin/env bash
# Cross-builds gainscout.exe and the test programs for 64-bit Windows into build-windows/ with
# mingw-w64 and runs the tests there under wine. Installs what is missing. The wine prefix lives
# in the user's cache and is prepared once; WINEPREFIX, when set, names another one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

windows_build_dir="$repo/build-windows"
# Debian's wine64 package has the 64-bit loader outside PATH; the wine wrapper on PATH also
# wants the 32-bit half, which a 64-bit program does not need.
# It runs with address randomization off, as the toolchain file explains.
wine_loader=(setarch x86_64 --addr-no-randomize /usr/lib/wine/wine64)
wine_server=/usr/lib/wine/wineserver64
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/gainscout/wine}"
export WINEARCH=win64
export WINEDEBUG=-all

# ffmpeg for Linux makes the samples of the end-to-end tests (label windows-e2e) and measures
# what they produce.
require_packages cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine64 ffmpeg groff-base

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing the wine prefix $WINEPREFIX (wine's first start takes some seconds)" >&2
  mkdir -p "$(dirname "$WINEPREFIX")"
  # No .NET or HTML engine: nothing here needs them, and wine would try to fetch them.
  WINEDLLOVERRIDES="mscoree,mshtml=" "${wine_loader[@]}" wineboot -i </dev/null >/dev/null 2>&1
  "$wine_server" -w
fi
# wine starts its background services with the first Windows program, and they inherit that
# program's output handles: were it a test, ctest would wait for the services to end before it
# saw the test end (seconds per test). So a wine server is kept up while this script runs, and
# the services are started here with no output. Building needs it too: test discovery runs each
# test program under wine. A persistent server does not end by itself; the one started here is
# ended on the way out (a server that was running already is left alone).
if "$wine_server" -p </dev/null >/dev/null 2>&1; then
  trap '"$wine_server" -k 2>/dev/null || true' EXIT
fi
"${wine_loader[@]}" cmd /c exit </dev/null >/dev/null 2>&1

# The wine prefix in force here is written into the build, so ctest run by hand in
# build-windows/ uses it as well.
configure "$windows_build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DBUILD_TESTING=ON
cmake --build "$windows_build_dir" >&2
# The Windows ffmpeg builds for the end-to-end tests, fetched once here rather than inside a
# test's time limit. When they cannot be had, those tests are skipped, which fails a run on CI
# unless GAINSCOUT_ALLOW_MISSING_FFMPEG=1 (missing_ffmpeg in common.sh).
fetch_ffmpeg windows "the Windows ffmpeg builds (4.1, 7.1) cannot be had (see above): the end-to-end tests under wine are skipped"
cd "$windows_build_dir"
ctest --output-on-failure -j "$test_jobs" -LE exhaustive
