#!/usr/bin/env bash
# Builds gainscout and runs its job: on the file given, or on 30 seconds of pink noise that ffmpeg
# generates, whose level drifts slowly so that the second pass stays linear (a steady tone would
# not: loudnorm takes its loudness range of 0 for not measured). Prints the option string for
# the second ffmpeg pass, and gainscout's warnings if it has any.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

require_build_tools
build gainscout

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
echo "Second pass: ffmpeg -i \"$input\" $options normalized.wav" >&2
