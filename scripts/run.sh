#!/usr/bin/env bash
# Builds gainscout and runs its job: on the file given, or on a five-second tone that ffmpeg
# generates. Prints the option string for the second ffmpeg pass.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

require_build_tools
build gainscout

input=${1:-}
if [ -z "$input" ]; then
  input="$build_dir/sample/tone.wav"
  if [ ! -f "$input" ]; then
    mkdir -p "$(dirname "$input")"
    ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=5" \
      -af volume=-12dB "$input"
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
