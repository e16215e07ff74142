#!/usr/bin/env bash
# Builds gainscout and runs its job: on the file given, or on 30 seconds of pink noise that ffmpeg
# generates, whose level drifts slowly so that the second pass stays linear (a steady tone would
# not: loudnorm takes its loudness range of 0 for not measured). Prints the option string for
# the second ffmpeg pass, and gainscout's warnings if it has any.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The job needs a compiler, CMake, Ninja and ffmpeg only. Where the test libraries are installed
# (a contributor's machine), the build directory keeps the configuration that scripts/test.sh
# gives it; elsewhere it is configured without the tests and the benchmarks, which need them.
require_packages g++ cmake ninja-build ffmpeg
if dpkg-query -W -f='${Status}\n' libgtest-dev libbenchmark-dev 2>/dev/null |
  grep -c 'install ok installed' | grep -qx 2; then
  build gainscout gainscout-folder
else
  configure "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DGAINSCOUT_BENCH=OFF
  cmake --build "$build_dir" --target gainscout gainscout-folder >&2
fi

input=${1:-}
if [ -z "$input" ]; then
  input="$build_dir/sample/noise.wav"
  if [ ! -f "$input" ]; then
    mkdir -p "$(dirname "$input")"
    ffmpeg -nostdin -hide_banner -loglevel error \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=30:seed=7" \
      -af "volume='0.85+0.15*sin(2*PI*t/15)':eval=frame" "$input"
  fi
  echo "Sample: $input" >&2
fi

status=0
options=$("$build_dir/gainscout" "$input") || status=$?
if [ "$status" -ne 0 ]; then
  echo "gainscout ended with status $status" >&2
  exit "$status"
fi
printf '%s\n' "$options"
echo "Second pass: ffmpeg -i \"$input\" $options -ar 48000 normalized.wav" >&2
