# Shared by the end-to-end scripts: making samples and measuring loudness with the Linux ffmpeg.
# Sourced, not run.

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

generate() {  # generate FILE LAVFI-ARGS...
  local file=$1
  shift
  ffmpeg -nostdin -hide_banner -loglevel error -y "$@" "$file" || fail "cannot generate $file"
}

# The integrated loudness of a file in LUFS, from the ebur128 summary.
integrated_loudness() {
  ffmpeg -nostdin -hide_banner -i "$1" -af ebur128 -f null - 2>&1 |
    awk '/Integrated loudness:/ { summary = 1 } summary && $1 == "I:" { print $2; exit }'
}

expect_near() {  # expect_near MEASURED TARGET
  awk -v m="$1" -v t="$2" 'BEGIN { d = m - t; if (d < 0) d = -d; exit !(m != "" && d <= 0.5) }' ||
    fail "integrated loudness $1 LUFS, target $2 LUFS"
  echo "integrated loudness $1 LUFS for target $2"
}
