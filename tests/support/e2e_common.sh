# Shared by the end-to-end scripts: making samples and measuring loudness with the Linux ffmpeg.
# Sourced, not run.

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Fails unless each VALUE is a decimal number as ffmpeg and ffprobe print their figures. A figure
# that is missing is an empty word (or "N/A"), which awk takes for 0 or compares as text, and a
# bound on it would hold. expect_numbers WHAT VALUE...
expect_numbers() {
  local what=$1 value
  shift
  for value; do
    [[ $value =~ ^[-+]?[0-9]+(\.[0-9]+)?$ ]] || fail "$what: '$value' is no number"
  done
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

# A run that failed as a user's mistake makes it fail: status 101, nothing on standard output,
# the fatal report's first line, NOTE right beneath it, and the stack trace hint last. ERR_FILE
# holds standard error with Unix line ends. expect_fatal_note STATUS OUT ERR_FILE NOTE
expect_fatal_note() {
  [ "$1" -eq 101 ] || fail "status $1"
  [ -z "$2" ] || fail "standard output: $2"
  [[ $(sed -n 1p "$3") == "gainscout: fatal error in thread 'main': "* ]] ||
    fail "the first line is not the fatal error"
  [ "$(sed -n 2p "$3")" = "$4" ] || fail "the second line is not: $4"
  [[ $(tail -n 1 "$3") == "note: for a stack trace, "* ]] || fail "no stack trace hint last"
}

expect_near() {  # expect_near MEASURED TARGET
  awk -v m="$1" -v t="$2" 'BEGIN { d = m - t; if (d < 0) d = -d; exit !(m != "" && d <= 0.5) }' ||
    fail "integrated loudness $1 LUFS, target $2 LUFS"
  echo "integrated loudness $1 LUFS for target $2"
}

# The integrated loudness of one audio track of a file, K counting the audio tracks from 0.
track_loudness() {  # track_loudness FILE K
  ffmpeg -nostdin -hide_banner -i "$1" -map "0:a:$2" -af ebur128 -f null - 2>&1 |
    awk '/Integrated loudness:/ { summary = 1 } summary && $1 == "I:" { print $2; exit }'
}

# An output of several audio tracks: its streams, and each audio track's codec, sample rate and
# channels ("flac,44100,1"), each normalized near -16 LUFS.
# expect_tracks FILE TYPES TRACK...
expect_tracks() {
  local file=$1 types track=0 want found
  [ -f "$file" ] || fail "no output $file"
  types=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$file" | paste -sd,)
  [ "$types" = "$2" ] || fail "$file holds $types, expected $2"
  shift 2
  for want in "$@"; do
    found=$(ffprobe -v error -select_streams "a:$track" \
      -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$file")
    [ "$found" = "$want" ] || fail "$file: audio track $track is $found, expected $want"
    printf '%s, track %s: ' "$file" "$track"
    expect_near "$(track_loudness "$file" "$track")" -16
    track=$((track + 1))
  done
}

# A minute of pink noise whose level moves widely, which loudnorm normalizes dynamically.
wide_noise() {  # wide_noise SEED LEVEL
  printf "anoisesrc=color=pink:amplitude=%s:duration=60:seed=%s,volume='0.6+0.4*sin(t/3)':eval=frame" \
    "$2" "$1"
}

# The integrated loudness and the true peak of one audio track (the first when K is not given),
# by ffmpeg's ebur128 filter with true peak, the meter that the folder program judges by.
meter_figures() {  # meter_figures FILE [K]
  ffmpeg -nostdin -hide_banner -i "$1" -map "0:a:${2:-0}" -af ebur128=peak=true -f null - 2>&1 |
    awk '/Integrated loudness:/ { summary = 1 } summary && $1 == "I:" { i = $2 }
      summary && $1 == "Peak:" { p = $2 } END { print i, p }'
}

# A file that landed on the default targets: within 0.5 LU of I -16 and at most 0.1 dB above TP
# -1, by the standard meter.
expect_on_target() {  # expect_on_target FILE
  local level peak
  read -r level peak < <(meter_figures "$1")
  echo "$1: I $level LUFS, TP $peak dBTP"
  expect_numbers "the meter's figures of $1" "$level" "$peak"
  awk -v i="$level" -v p="$peak" 'BEGIN { exit !(i >= -16.5 && i <= -15.5 && p <= -0.9) }' ||
    fail "$1 measures I $level LUFS and TP $peak dBTP, for I -16 and TP -1"
}

# A file that landed as a linear normalization to the default targets lands: on target, or below
# I with its true peak within 0.5 dB of TP -1, where the peak held it.
expect_landed() {  # expect_landed FILE
  local level peak
  read -r level peak < <(meter_figures "$1")
  echo "$1: I $level LUFS, TP $peak dBTP"
  expect_numbers "the meter's figures of $1" "$level" "$peak"
  awk -v i="$level" -v p="$peak" 'BEGIN { exit !(p <= -0.9 && (i >= -16.5 && i <= -15.5 ||
    i < -16.5 && p >= -1.6)) }' ||
    fail "$1 measures I $level LUFS and TP $peak dBTP, for I -16 and TP -1"
}

# The Windows form of a Linux directory, as wine's drive Z: shows it.
windows_path() {
  local path
  path=$(cd "$1" && pwd) || fail "no directory $1"
  printf 'Z:%s' "${path//\//\\}"
}

# Sets windows_ffmpeg_4_1 and windows_ffmpeg_7_1 to the directories of the two Windows builds,
# which the test scripts fetch before the tests; ends the test as skipped (77) when they are not
# in the cache.
find_windows_ffmpeg() {  # find_windows_ffmpeg FETCH-SCRIPT
  local builds status
  builds=$(bash "$1" --cached-only windows)
  status=$?
  if [ "$status" -eq 77 ]; then
    echo "SKIPPED: the Windows ffmpeg builds are not at hand (see above)" >&2
    exit 77
  fi
  [ "$status" -eq 0 ] || fail "fetching the Windows ffmpeg builds ended with status $status"
  windows_ffmpeg_4_1=$(dirname "$(sed -n 1p <<<"$builds")")
  windows_ffmpeg_7_1=$(dirname "$(sed -n 2p <<<"$builds")")
}
