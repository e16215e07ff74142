#!/usr/bin/env bash
# End-to-end checks of gainscout-folder with Debian's ffmpeg (and the Linux build of ffmpeg 7.1
# where a case says so): folders of generated media are normalized as a user does it, and the
# outputs are checked with ffprobe and ffmpeg's ebur128 filter. Every case also checks that
# nothing under the input folder changed.
#
# run_case.sh CASE GAINSCOUT_FOLDER
# Exit status 0: passed, 77: skipped (said why), anything else: failed. With KEEP_WORK set, the
# case's files stay in its directory under TMPDIR.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../support/e2e_common.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/e2e_common.sh"

case_name=$1
program=$(realpath "$2")
# gainscout of the same build, beside the program: the tracks case compares its values.
gainscout=$(dirname "$program")/gainscout
fetch="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/fetch-ffmpeg.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-folder.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cd "$work"
exec </dev/null
export LC_ALL=C.UTF-8

# The checksum of every file under the input folders of a case, taken before its first run and
# compared after each: the program only reads its inputs.
input_sums() {
  local folder
  for folder in "$@"; do
    [ -d "$folder" ] || continue
    (cd -- "$folder" && find . -type f -not -path './normalized/*' -print0 | sort -z |
      xargs -0r md5sum)
  done
}
inputs_before=
remember_inputs() { inputs_before=$(input_sums in music other -in); }
check_inputs() {
  [ -z "$inputs_before" ] || [ "$(input_sums in music other -in)" = "$inputs_before" ] ||
    fail "a file under the input folder changed"
}

# Runs the program; its standard output, standard error and status are kept in out.txt,
# err.txt and $status, and shown. folder ARGS...
# A case that sets run_as (a command and its words) runs the program under it.
run_as=()
folder() {
  [ -n "$inputs_before" ] || remember_inputs
  status=0
  ${run_as[@]+"${run_as[@]}"} "$program" "$@" >out.txt 2>err.txt || status=$?
  echo "--- gainscout-folder $*: status $status"
  cat out.txt err.txt
  check_inputs
}

expect_status() {
  [ "$status" -eq "$1" ] || fail "status $status, expected $1"
}

# The summary is the last line of standard output. expect_summary "D done, ..."
expect_summary() {
  local last
  last=$(tail -n 1 out.txt)
  [ "$last" = "gainscout-folder: $1" ] || fail "the summary is '$last', expected '$1'"
}

# A line that the program must have written, exactly. expect_line FILE LINE
expect_line() {
  grep -qxF -- "$2" "$1" || fail "no line '$2' in $1"
}

# The line of a file done, with the figures that the check measured after it:
# "done: IN -> OUT (I -16.0 LUFS, TP -1.3 dBTP)". expect_done IN -> OUT (one word)
expect_done() {
  local line
  while IFS= read -r line; do
    [[ $line == "done: $1 ("*")" ]] && return 0
  done <out.txt
  fail "no line 'done: $1 (...)' in out.txt"
}

# Every file under a folder, NUL-separated relative paths, sorted; but the log of the outputs
# that a run wrote there, which the cases of re-runs look at themselves.
files_under() {
  (cd -- "$1" && find . -type f ! -name .gainscout-folder.log -printf '%P\0' | sort -z)
}

# The files under OUTPUT are exactly the paths given. expect_files OUTPUT PATH...
expect_files() {
  local output=$1
  shift
  local expected='' actual
  [ $# -eq 0 ] || expected=$(printf '%s\0' "$@" | sort -z | tr '\0' '|')
  actual=$(files_under "$output" | tr '\0' '|')
  [ "$actual" = "$expected" ] || fail "the files under $output are '$actual', expected '$expected'"
}

# ffprobe's value of one entry of the audio streams of a file, one line per stream.
audio_entry() {  # audio_entry FILE ENTRY
  ffprobe -v error -select_streams a -show_entries "stream=$2" -of csv=p=0 "$1"
}

# An output of the second pass: its streams (codec types, in order), the audio's codec, sample
# rate and channels, and its loudness near -16 LUFS.
# expect_output FILE TYPES CODEC RATE CHANNELS
expect_output() {
  local file=$1 types codec rate channels
  [ -f "$file" ] || fail "no output $file"
  types=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$file" | paste -sd,)
  [ "$types" = "$2" ] || fail "$file holds $types, expected $2"
  codec=$(audio_entry "$file" codec_name)
  rate=$(audio_entry "$file" sample_rate)
  channels=$(audio_entry "$file" channels)
  [ "$codec" = "$3" ] || fail "$file has $codec audio, expected $3"
  [ "$rate" = "$4" ] || fail "$file is at $rate Hz, expected $4 Hz"
  [ "$channels" = "$5" ] || fail "$file has $channels channels, expected $5"
  printf '%s: ' "$file"
  expect_near "$(integrated_loudness "$file")" -16
}

# A signal whose level moves enough for a loudness range that loudnorm normalizes linearly in a
# few seconds. signal FREQUENCY [LEVEL]
# The integrated loudness of FILE (or of several files as one programme, concatenated) by the
# meter's last block, in thousandths. fine_loudness [-dualmono] FILE...
fine_loudness() {
  local options=peak=true:metadata=1 inputs=() count=0 file
  if [ "$1" = -dualmono ]; then options+=:dualmono=true; shift; fi
  for file in "$@"; do inputs+=(-i "$file"); count=$((count + 1)); done
  local graph
  graph=$(for ((k = 0; k < count; k++)); do printf '[%d:a]' "$k"; done)
  ffmpeg -nostdin -hide_banner "${inputs[@]}" -filter_complex \
    "${graph}concat=n=$count:v=0:a=1,ebur128=$options,ametadata=mode=print" -f null - 2>&1 |
    sed -n 's/.*lavfi\.r128\.I=//p' | tail -n 1
}

# Whether two figures are within a bound of each other. expect_within A B BOUND WHAT
expect_within() {
  expect_numbers "$4" "$1" "$2"
  awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { x = a - b; if (x < 0) x = -x; exit !(x <= d) }' ||
    fail "$4: $1 and $2 are more than $3 apart"
}

signal() {
  printf "sine=frequency=%s:duration=5,volume='%s*(0.6+0.4*sin(t*2))':eval=frame" "$1" "${2:-0.5}"
}

# The mixed folder: media of several kinds in nested folders, a damaged file under a
# media name, a steady tone, a film with two audio tracks, names that a careless script breaks,
# and files that are no media or are hidden.
make_mixed_folder() {  # make_mixed_folder FOLDER
  local in=$1
  mkdir -p "$in/sub folder/deeper" "$in/empty" "$in/.hidden"
  generate "$in/a.wav" -f lavfi -i "$(signal 440)" -ar 44100
  generate "$in/a.mp3" -f lavfi -i "$(signal 330)" -ar 44100
  generate "$in/sub folder/sóng – ünï 🎵.flac" -f lavfi -i "$(signal 550)" -ar 32000
  generate "$in/sub folder/deeper/clip.mp4" -f lavfi -i "testsrc=size=160x120:rate=10:duration=5" \
    -f lavfi -i "$(signal 220)" -c:v mpeg4 -c:a aac -ar 48000 -shortest
  # Two audio tracks 12 dB apart, each normalized with its own values: the options of one on the
  # other would be far off. The second, at 22050 Hz, is marked default.
  generate "$in/film.mkv" -f lavfi -i "testsrc=size=160x120:rate=10:duration=5" \
    -f lavfi -i "$(signal 330 0.125)" -f lavfi -i "$(signal 550),aformat=channel_layouts=stereo" \
    -map 0 -map 1 -map 2 -c:v mpeg4 -c:a flac -ar:a:0 44100 -ar:a:1 22050 \
    -disposition:a:0 0 -disposition:a:1 default
  # A steady tone: loudnorm would normalize it dynamically, at 192 kHz unless told the rate.
  generate "$in/tone.wav" -f lavfi -i "sine=frequency=440:duration=4" -ar 22050
  generate "$in/hi-res.wav" -f lavfi -i "$(signal 660)" -ar 96000 -c:a pcm_s24le
  generate "$in/-dash.WAV" -f lavfi -i "$(signal 770)" -ar 16000
  generate "$in/new"$'\n'"line.ogg" -f lavfi -i "$(signal 880)" -ar 48000
  # A WAV whose header is damaged past its first bytes: media that ffmpeg cannot read.
  printf 'RIFF\x24\x00\x00\x00this is not audio\n' >"$in/x.wav"
  printf 'notes\n' >"$in/notes.txt"
  cp "$in/a.wav" "$in/.hidden/a.wav"
  cp "$in/a.wav" "$in/.a.wav"
}
mixed_outputs=(a.wav a.mp3 "sub folder/sóng – ünï 🎵.flac" "sub folder/deeper/clip.mp4" film.mkv
  tone.wav hi-res.wav -dash.WAV "new"$'\n'"line.ogg")

# The outputs of the mixed folder, each with what it must hold.
check_mixed_outputs() {  # check_mixed_outputs OUTPUT
  local out=$1
  expect_files "$out" "${mixed_outputs[@]}"
  expect_output "$out/a.wav" audio pcm_s16le 44100 1
  expect_output "$out/a.mp3" audio mp3 44100 1
  expect_output "$out/sub folder/sóng – ünï 🎵.flac" audio flac 32000 1
  expect_output "$out/sub folder/deeper/clip.mp4" video,audio aac 48000 1
  expect_tracks "$out/film.mkv" video,audio,audio flac,44100,1 flac,22050,2
  expect_output "$out/tone.wav" audio pcm_s16le 22050 1
  expect_output "$out/hi-res.wav" audio pcm_s24le 96000 1
  expect_output "$out/-dash.WAV" audio pcm_s16le 16000 1
  expect_output "$out/new"$'\n'"line.ogg" audio vorbis 48000 1
}

# The packets of every stream of each file under a folder, hashed: equal for the same
# normalization however the files were scheduled (a Matroska file's own bytes differ per run).
stream_hashes() {  # stream_hashes FOLDER
  local file
  while IFS= read -r -d '' file; do
    printf '%s\n' "$file"
    ffmpeg -nostdin -loglevel error -i "$1/$file" -map 0 -c copy -f streamhash -hash md5 -
  done < <(files_under "$1")
}

# A directory first on the PATH whose ffmpeg runs Debian's, except that the second pass (the one
# with loudnorm's option string) is done as the given shell code says, with the arguments in "$@".
# Each run first adds its pid to ffmpeg.pids: the real ffmpeg that it becomes by exec keeps it.
# fake_second_pass CODE
fake_second_pass() {
  mkdir -p fake
  {
    printf '#!/usr/bin/env bash\n'
    printf 'printf "%%s\\n" "$$" >>%q\n' "$work/ffmpeg.pids"
    printf 'case " $* " in *" -stats -y "*) ;; *) exec %q "$@" ;; esac\n' \
      "$(command -v ffmpeg)"
    printf 'ffmpeg=%q\n%s\n' "$(command -v ffmpeg)" "$1"
  } >fake/ffmpeg
  chmod +x fake/ffmpeg
}

# The ffmpeg runs through the fake that are still running, one "PID ARGS" line each: those of
# ffmpeg.pids that are alive, no zombie (ended, its parent not yet told), and in this case's
# directory, the program's, which a pid that is taken again since by another process is not. The
# directory is compared as a file, not by its name: an ffmpeg run by chroot (the ffmpeg 9 leg)
# names it from its own root.
running_ffmpegs() {
  local pid state
  [ -f ffmpeg.pids ] || return 0
  while read -r pid; do
    state=$(ps -o stat= -p "$pid") || continue
    [[ $state != Z* ]] || continue
    [ "/proc/$pid/cwd" -ef . ] || continue
    ps -o pid=,args= -p "$pid" || continue
  done < <(sort -u ffmpeg.pids)
}

# Waits until COUNT second passes are under way: as many partial files under out/ that ffmpeg has
# begun to write. On a loaded machine that may take a while; it is bounded all the same.
# wait_for_second_passes COUNT
wait_for_second_passes() {
  local count=0
  for _ in $(seq 600); do
    # Before the program makes out/, find fails; the count is 0 all the same.
    count=$(find out -name '.*.partial*' -size +0 2>/dev/null | wc -l) || true
    [ "$count" -lt "$1" ] || return 0
    sleep 0.05
  done
  fail "$count of $1 second passes were under way after 30 s"
}

case $case_name in
  mixed_folder)
    make_mixed_folder in
    folder -j 4 in out
    expect_status 1
    expect_summary "9 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 1 ignored"
    check_mixed_outputs out
    # The file that ffmpeg cannot read is named, with gainscout's message and note but not its
    # hint to run it under a debugger.
    # ffmpeg's own last line differs between versions: "in/x.wav: Invalid data ..." up to 6,
    # "Error opening input files: Invalid data ..." since 7.
    grep -qE '^failed: in/x\.wav: ffmpeg printed no loudness report; its last line was "(in/x\.wav|Error opening input files): Invalid data found when processing input"$' \
      err.txt || fail "no line on the last line ffmpeg printed for in/x.wav in err.txt"
    expect_line err.txt "note: the input in/x.wav is not media that ffmpeg can read: check that it is an audio or video file, and whole (ffmpeg: Invalid data found when processing input)"
    ! grep -q 'note: for a stack trace' err.txt || fail "gainscout's debugger hint is shown"
    # A line for each file done; a steady tone is no harder than any other file for one gain.
    expect_done "in/tone.wav -> out/tone.wav"
    expect_done "in/sub folder/sóng – ünï 🎵.flac -> out/sub folder/sóng – ünï 🎵.flac"
    expect_done '"in/new\nline.ogg" -> "out/new\nline.ogg"'
    expect_done "in/-dash.WAV -> out/-dash.WAV"

    # Done files are skipped; the failed one is tried again and fails again.
    stat -c '%n %Y.%y' out/* >times.before
    folder in out
    expect_status 1
    expect_summary "0 done, 0 off-target, 9 up to date, 0 skipped, 1 failed; 0 warned, 1 ignored"
    grep -q '^failed: in/x.wav: ' err.txt || fail "x.wav is not reported as failed"
    stat -c '%n %Y.%y' out/* >times.after
    cmp -s times.before times.after || fail "a skipped output was written again"

    # An output whose input changed since is done again, and a missing output is made.
    touch -d '+1 minute' in/a.mp3
    rm "out/sub folder/deeper/clip.mp4"
    folder in out
    expect_status 1
    expect_summary "2 done, 0 off-target, 7 up to date, 0 skipped, 1 failed; 0 warned, 1 ignored"
    expect_done "in/a.mp3 -> out/a.mp3"
    expect_done "in/sub folder/deeper/clip.mp4 -> out/sub folder/deeper/clip.mp4"
    check_mixed_outputs out
    ;;
  jobs_agree)
    # One file at a time and four at a time make the same files, and the reports of files done
    # at the same time do not run into each other: each line is whole.
    make_mixed_folder in
    folder -j 1 in one
    expect_status 1
    sort out.txt >one.txt
    folder --jobs=4 in four
    expect_status 1
    sort out.txt >four.txt
    expect_files four "${mixed_outputs[@]}"
    [ "$(stream_hashes one)" = "$(stream_hashes four)" ] || fail "-j 1 and -j 4 made different files"
    diff <(sed 's/ -> "\?one\// -> X\//' one.txt) <(sed 's/ -> "\?four\// -> X\//' four.txt) ||
      fail "-j 1 and -j 4 reported differently"
    grep -c '^done: ' four.txt | grep -qx 9 || fail "not 9 lines 'done:'"
    # Eight files at once, more than there are: the same.
    folder -j8 in eight
    expect_status 1
    [ "$(stream_hashes one)" = "$(stream_hashes eight)" ] || fail "-j 8 made different files"
    ;;
  dynamic)
    # A quiet tone under loud clicks: its true peak holds one gain far below I, and the line
    # says so; --dynamic brings it to I through loudnorm's dynamic mode, judged by the meter,
    # and never above TP. A steady tone stays linear either way: its range is in no one's way.
    mkdir in
    generate in/clicks.wav -f lavfi \
      -i "aevalsrc=0.03*sin(2*PI*440*t)+0.8*lt(mod(t\,0.5)\,0.0004):s=44100:d=8"
    generate in/tone.wav -f lavfi -i "sine=frequency=440:duration=4" -ar 22050
    folder --report linear.jsonl in out
    expect_status 0
    expect_summary "2 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    grep -qE '^done: in/clicks.wav -> out/clicks.wav \(I -[0-9]+\.[0-9] LUFS, TP -1\.0 dBTP, [0-9]+\.[0-9] LU below I -16, held by its true peak\)$' \
      out.txt || fail "the line of clicks.wav does not say that its peak held it"
    read -r level peak < <(meter_figures out/clicks.wav)
    expect_numbers "the meter's figures of out/clicks.wav" "$level" "$peak"
    awk -v p="$peak" 'BEGIN { exit !(p <= -0.9 && p >= -1.1) }' || fail "clicks.wav peaks at $peak"
    folder --dynamic --report dynamic.jsonl in dynamic
    [ "$status" -eq 0 ] || [ "$status" -eq 3 ] || fail "status $status"
    read -r level peak < <(meter_figures dynamic/clicks.wav)
    echo "dynamic/clicks.wav: I $level LUFS, TP $peak dBTP"
    expect_numbers "the meter's figures of dynamic/clicks.wav" "$level" "$peak"
    awk -v p="$peak" 'BEGIN { exit !(p <= -0.9) }' || fail "dynamic/clicks.wav peaks at $peak"
    python3 - linear.jsonl dynamic.jsonl "$status" <<'PY' || fail "the reports do not say how"
import json, sys
linear = {e["input"]: e for e in map(json.loads, open(sys.argv[1]))}
dynamic = {e["input"]: e for e in map(json.loads, open(sys.argv[2]))}
clicks = linear["in/clicks.wav"]["tracks"][0]
assert clicks["mode"] == "linear" and clicks["landing"] == "held-by-peak", clicks
assert not clicks["measured"] and clicks["gain_db"] < 0, clicks
assert dynamic["in/tone.wav"]["tracks"][0]["mode"] == "linear", dynamic
loud = dynamic["in/clicks.wav"]
track = loud["tracks"][0]
assert track["mode"] == "dynamic" and track["measured"], track
assert track["output_tp"] <= -0.9, track
# Done when it landed within 0.5 LU of I; otherwise counted off target, with status 3.
landed = abs(track["output_i"] + 16) <= 0.5
assert loud["result"] == ("done" if landed else "off-target"), loud
assert (sys.argv[3] == "0") == landed, (sys.argv[3], loud)
PY
    # Short bursts over near silence, whose peaks loudnorm's limiter meets first: its dynamic
    # mode leaves them some 15 LU below where they began, one gain only 1.5 LU, held by the
    # peak. The track is written at that gain, and the line says why.
    mkdir bursts
    generate bursts/bursts.wav -f lavfi \
      -i "aevalsrc=0.05*sin(2*PI*200*t)*lt(mod(t\,0.5)\,0.2)+0.9*lt(mod(t\,0.83)\,0.0005):s=22050:d=2.5"
    folder --dynamic -p podcast --report bursts.jsonl bursts bursts-out
    expect_status 0
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 1 warned, 0 ignored; 1 not compliant with podcast"
    grep -qE "^gainscout-folder: warning: bursts/bursts.wav: loudnorm's dynamic mode landed it at I -[0-9.]+ LUFS, TP -[0-9.]+ dBTP, further from I -16 than one gain, so it is written linearly$" err.txt ||
      fail "no line says why the bursts are written linearly"
    grep -q '"mode":"linear"' bursts.jsonl || fail "the report does not say linear"
    read -r level peak < <(meter_figures bursts-out/bursts.wav)
    expect_within "$peak" -1.1 0.15 "the bursts' true peak"
    awk -v l="$level" 'BEGIN { exit !(l > -33.5) }' || fail "the bursts landed at $level LUFS"
    ;;
  refused_files)
    # Files that cannot be normalized, each named with the reason, and nothing written for them;
    # the others go on. A silent file has nothing to normalize: it is copied, with a warning.
    mkdir -p in
    generate in/silence.wav -f lavfi -i "anullsrc=r=44100:cl=mono" -t 4
    generate in/picture.mkv -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" -c:v mpeg4
    : >in/empty.mp3
    # A name that holds the words of the warnings must not pass for them.
    words="loudnorm will normalize dynamically: the second pass will fail"
    generate "in/$words.mkv" -f lavfi -i "$(signal 440)" -f lavfi -i "$(signal 330)" \
      -map 0 -map 1 -c:a flac
    folder in out
    expect_status 1
    expect_summary "2 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 1 warned, 1 ignored"
    expect_line err.txt "gainscout-folder: warning: in/silence.wav: it has no loudness to normalize (silence, or nothing above the meter's gate); it is copied unchanged"
    # A file without audio, a screen recording say, is no failure.
    expect_line out.txt "ignored: in/picture.mkv: it has no audio track (it has 1 video stream)"
    grep -q '^failed: in/empty.mp3: ' err.txt || fail "empty.mp3 is not reported as failed"
    expect_files out "$words.mkv" silence.wav
    expect_tracks "out/$words.mkv" audio,audio flac,44100,1 flac,44100,1
    [ "$(ffmpeg -nostdin -v error -i in/silence.wav -f md5 -)" = \
      "$(ffmpeg -nostdin -v error -i out/silence.wav -f md5 -)" ] || fail "the silence changed"
    ;;
  empty_folders)
    # Nothing to do is no failure, whatever the folder holds.
    mkdir -p empty
    folder empty out
    expect_status 0
    expect_summary "0 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    [ -d out ] || fail "the output folder was not made"
    [ -z "$(ls -A out)" ] || fail "the output folder is not empty"
    [ ! -s err.txt ] || fail "standard error is not empty"
    mkdir -p "other/sub/*" other/more
    printf 'x\n' >other/readme.txt
    printf 'x\n' >"other/sub/*/*.wav.txt"
    folder other "new folder/out"
    expect_status 0
    expect_summary "0 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 2 ignored"
    [ -d "new folder/out" ] || fail "the output folder was not made"
    ;;
  output_inside_input)
    # An output folder inside the input folder is not read as input, not on the first run (where
    # it fills while the folder is read) nor on the next.
    mkdir -p music
    generate music/a.wav -f lavfi -i "$(signal 440)"
    generate music/b.mp3 -f lavfi -i "$(signal 330)"
    folder music music/normalized
    expect_status 0
    expect_summary "2 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    folder music/ ./music/normalized/
    expect_status 0
    expect_summary "0 done, 0 off-target, 2 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_files music/normalized a.wav b.mp3
    ;;
  failed_second_pass)
    # A second pass that fails after writing part of its output: the file is named as failed, and
    # neither the partial file nor a file under the output's name is left.
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)"
    generate in/b.wav -f lavfi -i "$(signal 330)"
    # shellcheck disable=SC2016 # the fake's own code
    fake_second_pass '"$ffmpeg" "$@" || exit
case " $* " in *" in/b.wav "*) echo "disk full (said the fake)" >&2; exit 1 ;; esac'
    PATH="$work/fake:$PATH" folder in out
    expect_status 1
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 0 ignored"
    expect_line err.txt "failed: in/b.wav: the second pass (ffmpeg) ended with status 1"
    expect_line err.txt "    disk full (said the fake)"
    [ -z "$(find out -name '*partial*')" ] || fail "a partial file is left"
    expect_files out a.wav
    # The next run does it.
    folder in out
    expect_status 0
    expect_summary "1 done, 0 off-target, 1 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_output out/b.wav audio pcm_s16le 44100 1
    ;;
  interrupted_run)
    # A run ended while the second pass writes (slowed to the media's own pace) leaves no file
    # under the output's name and no partial file; the next run does it whole.
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)"
    # shellcheck disable=SC2016 # the fake's own code
    fake_second_pass 'exec "$ffmpeg" -re "$@"'
    status=0
    PATH="$work/fake:$PATH" "$program" in out >out.txt 2>err.txt &
    pid=$!
    wait_for_second_passes 1
    [ -n "$(find out -name '.a.partial.wav')" ] || fail "no partial file while the pass runs"
    kill -TERM "$pid"
    wait "$pid" || status=$?
    cat out.txt err.txt
    expect_status 143
    expect_line err.txt "gainscout-folder: interrupted"
    [ -z "$(find out -type f)" ] || fail "files are left: $(find out -type f)"
    folder in out
    expect_status 0
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_output out/a.wav audio pcm_s16le 44100 1
    ;;
  ffmpeg_7_1)
    # With ffmpeg and ffprobe 7.1 first on the PATH: that build has no ebur128, so the run stops
    # before anything is measured or made, saying what it lacks.
    build=$(bash "$fetch" --cached-only linux) || {
      echo "SKIPPED: ffmpeg 7.1 for Linux is not at hand (see above)" >&2
      exit 77
    }
    package=$(dirname "$build")
    mkdir ffmpeg-7.1
    for tool in ffmpeg ffprobe; do
      printf '#!/bin/sh\nLD_LIBRARY_PATH="%s" exec "%s" "$@"\n' "$package" "$package/$tool" \
        >"ffmpeg-7.1/$tool"
      chmod +x "ffmpeg-7.1/$tool"
    done
    mkdir -p in/sub
    generate in/a.wav -f lavfi -i "$(signal 440)" -ar 44100
    PATH="$work/ffmpeg-7.1:$PATH" folder in out
    expect_status 2
    expect_line err.txt "gainscout-folder: error: this ffmpeg has no ebur128 filter"
    [ ! -e out ] || fail "a run that cannot start made the output folder"
    # A check asks only once a file has failed, and then says the same.
    PATH="$work/ffmpeg-7.1:$PATH" folder --check-only in
    expect_status 2
    expect_line err.txt "gainscout-folder: error: this ffmpeg has no ebur128 filter"
    ! grep -q '^failed:' err.txt || fail "the check says a file failed, not why"
    ;;
  command_line)
    # Each command line with the status and the first line of standard error that it must give,
    # and whether the usage follows; ffmpeg is there and in/ holds one file.
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)"
    printf 'x\n' >a-file
    while IFS='|' read -r expected usage message arguments; do
      eval "words=($arguments)"
      folder "${words[@]}"
      expect_status "$expected"
      [ "$(sed -n 1p err.txt)" = "$message" ] || fail "the first line is not: $message"
      if [ "$usage" = usage ]; then
        expect_line err.txt "usage: gainscout-folder [OPTIONS] INPUT OUTPUT"
      fi
      if [ "$expected" -eq 2 ] && [ -e out ]; then
        fail "a run that cannot start made the output folder"
      fi
      rm -rf out
    done <<'END'
2|usage|gainscout-folder: error: give an input and an output (got 0 names)|
2|usage|gainscout-folder: error: give an input and an output (got 1 name)|in
2|usage|gainscout-folder: error: give an input and an output (got 3 names)|in out more
2|usage|gainscout-folder: error: unknown option --job|--job 2 in out
2|usage|gainscout-folder: error: unknown option -x|-x in out
2|usage|gainscout-folder: error: -j takes a number of files|in out -j
2|usage|gainscout-folder: error: -j takes a number of files from 1 to 9999, not 0|-j 0 in out
2|usage|gainscout-folder: error: -j takes a number of files from 1 to 9999, not four|--jobs four in out
2|usage|gainscout-folder: error: -j takes a number of files from 1 to 9999, not -1|-j=-1 in out
2|usage|gainscout-folder: error: -j takes a number of files from 1 to 9999, not 10000|-j10000 in out
2|usage|gainscout-folder: error: -i (--i) takes a number, not "loud"|-i loud in out
2|usage|gainscout-folder: error: -t (--tp) takes a number, not "-1dB"|in out --tp=-1dB
2|usage|gainscout-folder: error: -l (--lra) takes a number, not ""|--lra= in out
2|usage|gainscout-folder: error: -p (--preset) takes ebu-r128, ebu-r128-s1, atsc-a85, podcast or streaming, not "radio"|-p radio in out
2|usage|gainscout-folder: error: -i (--i) is given more than once|-i -20 --i=-18 in out
2||gainscout-folder: error: the input missing does not exist|missing out
2||gainscout-folder: error: the output folder is the input folder: the outputs would replace the inputs|in ./in/
2||gainscout-folder: error: the output folder is the input folder: the outputs would replace the inputs|in in/sub/..
2||gainscout-folder: error: the output is the input: the output would replace it|in/a.wav in/../in/a.wav
2||gainscout-folder: error: cannot make the output folder a-file: a file is in the way|in a-file
0|||-j 2 in out
2|usage|gainscout-folder: error: --linear-only is gone: every track is linear unless --dynamic is given|in out --linear-only -j3
2|usage|gainscout-folder: error: --keep-linear is gone: every track is linear unless --dynamic is given|--keep-linear in out
2|usage|gainscout-folder: error: loudnorm takes TP from -9 to 0, not 3: give -t (--tp) a value in that range|-t 3 in out
2|usage|gainscout-folder: error: loudnorm takes I from -70 to -5, not 10: give -i (--i) a value in that range|-i 10 in out
2|usage|gainscout-folder: error: loudnorm takes I from -70 to -5, not -80: give -i (--i) a value in that range|-i -80 in out
2|usage|gainscout-folder: error: loudnorm takes LRA from 1 to 50, not 60: give -l (--lra) a value in that range|-p podcast -l 60 in out
0|||in out --dynamic -j3
0|||--jobs=1 in out
0|||-p podcast -n in out
END
    # A target that is not a number gets gainscout's own note beneath the first line.
    folder -i loud in out
    expect_line err.txt 'note: -i (--i) takes a number such as -16 or -23.5, not "loud"'
    # The help and the version, on standard output, with status 0, whatever else the line holds.
    folder --dynamic --help nonsense
    expect_status 0
    expect_line out.txt "usage: gainscout-folder [OPTIONS] INPUT OUTPUT"
    grep -q '^    wav flac mp3 ' out.txt || fail "the help lists no media extensions"
    for preset in "ebu-r128     I -23, TP -1: EBU R 128" "atsc-a85     I -24, TP -2: ATSC A/85" \
      "podcast      I -16, TP -1: Apple's podcast requirements" "streaming    I -14, TP -1"; do
      grep -qF "    $preset" out.txt || fail "the help does not show the preset $preset"
    done
    ! grep -q ' $' out.txt || fail "a line of the help ends in a space"
    folder -V
    expect_status 0
    [ "$(cat out.txt)" = "gainscout-folder 0.1.0" ] || fail "the version line is $(cat out.txt)"
    # Folders that begin with a dash, after "--".
    mv -- in -in
    folder -- -in -out
    expect_status 0
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_done "./-in/a.wav -> ./-out/a.wav"
    expect_files -out a.wav
    # No ffmpeg on the PATH: nothing is tried.
    rm -r -- -out
    mkdir nothing
    status=0
    PATH="$work/nothing" "$program" -- -in -out >out.txt 2>err.txt || status=$?
    cat out.txt err.txt
    expect_status 2
    expect_line err.txt "gainscout-folder: error: ffmpeg is not to be found"
    expect_line err.txt "note: gainscout-folder runs ffmpeg from the PATH, and no folder on it holds one: install ffmpeg (on Debian and Ubuntu: sudo apt install ffmpeg) or put the folder that holds it on the PATH"
    [ ! -e -out ] || fail "a run that cannot start made the output folder"
    ;;
  single_file)
    # One file in, one file out, at any path: what GNU parallel runs on each machine. The folders
    # of the output are made; a second run skips it.
    mkdir in
    generate "in/talk show.flac" -f lavfi -i "$(signal 440)" -ar 96000 -sample_fmt s32
    folder "in/talk show.flac" "out/deep/er/talk show.flac"
    expect_status 0
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_done "in/talk show.flac -> out/deep/er/talk show.flac"
    expect_output "out/deep/er/talk show.flac" audio flac 96000 1
    expect_files out "deep/er/talk show.flac"
    folder "in/talk show.flac" "out/deep/er/talk show.flac"
    expect_status 0
    expect_summary "0 done, 0 off-target, 1 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    # A file that is not media by its name is refused before anything is done.
    printf 'x\n' >notes.txt
    folder notes.txt out/notes.txt
    expect_status 2
    [ ! -e out/notes.txt ] || fail "a refused file was written"
    # Into Opus, which takes 48 kHz and not 96: resampled, saying so.
    folder "in/talk show.flac" out/talk.opus
    expect_status 0
    expect_line err.txt "gainscout-folder: warning: in/talk show.flac: it is resampled from 96 kHz to 48 kHz, a rate that Opus takes"
    expect_output out/talk.opus audio opus 48000 1
    ;;
  targets)
    # Targets and presets land where they ask, and an option beside a preset wins.
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)" -ar 44100
    while IFS='|' read -r expected arguments; do
      eval "words=($arguments)"
      rm -rf out
      folder "${words[@]}" in out
      expect_status 0
      printf '%s: ' "$arguments"
      expect_near "$(integrated_loudness out/a.wav)" "$expected"
    done <<'END'
-16|
-23|-i -23
-23|-p ebu-r128
-24|--preset=atsc-a85
-16|-p podcast
-14|--preset streaming
-20|-p ebu-r128 -i -20
-20|-i -20 -p ebu-r128
END
    # A dry run measures with the targets and writes nothing, not even the output folder.
    rm -rf out
    folder -n -p streaming in out
    expect_status 0
    expect_summary "dry run: 1 to do, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    grep -q '^measured: in/a.wav: I -[0-9.]* LUFS, TP -[0-9.]* dBTP, LRA [0-9.]* LU; would write out/a.wav linearly, by a gain of +[0-9.]* dB with pcm_s16le$' \
      out.txt || fail "no line of what would be done"
    [ ! -e out ] || fail "a dry run wrote the output folder"
    ;;
  quality)
    # Each output keeps what its input had: the codec, the bit rate (never lower), the sample
    # rate, the bit depth of lossless audio, the cover art and the tags, less those that a change
    # of gain makes wrong.
    mkdir in
    generate cover.png -f lavfi -i "color=c=red:size=64x64" -frames:v 1
    tags=(-metadata ARTIST=Someone -metadata REPLAYGAIN_TRACK_GAIN=-3.2 -metadata R128_TRACK_GAIN=12
      -metadata iTunNORM=" 0000" )
    generate in/music.mp3 -f lavfi -i "$(signal 440)" -i cover.png -map 0 -map 1 -c:v png \
      -disposition:v attached_pic -c:a libmp3lame -b:a 96k -ar 44100 "${tags[@]}" -id3v2_version 3
    generate in/lossless.flac -f lavfi -i "$(signal 440),aformat=sample_fmts=s32" -i cover.png \
      -map 0 -map 1 -c:v png -disposition:v attached_pic -ar 96000 "${tags[@]}"
    generate in/apple.m4a -f lavfi -i "$(signal 440)" -c:a alac -sample_fmt s16p -ar 44100 \
      "${tags[@]}"
    # iTunes freeform tags, which ffmpeg reads and does not write, as a tagger writes them.
    /usr/bin/python3 - in/apple.m4a <<'PY' || fail "cannot tag in/apple.m4a"
import sys
from mutagen.mp4 import MP4, MP4FreeForm
file = MP4(sys.argv[1])
file["----:com.apple.iTunes:MusicBrainz Track Id"] = [MP4FreeForm(b"0f3e6a2c-1111-2222")]
file["----:com.apple.iTunes:ISRC"] = [MP4FreeForm(b"USABC1234567")]
file["----:com.apple.iTunes:replaygain_track_gain"] = [MP4FreeForm(b"-3.20 dB")]
file["tmpo"] = [120]
file["rtng"] = [1]
file.save()
PY
    generate in/film.mkv -f lavfi -i "testsrc=size=160x120:rate=10:duration=5" \
      -f lavfi -i "$(signal 330)" -c:v mpeg4 -c:a aac -b:a 160k -ar 48000 "${tags[@]}"
    # Ogg's cover art is a tag, a FLAC picture block in base64, which ffmpeg reads as a picture
    # stream and cannot write.
    block=$(python3 -c '
import base64, struct, sys
image = open(sys.argv[1], "rb").read()
field = lambda text: struct.pack(">I", len(text)) + text
sys.stdout.write(base64.b64encode(struct.pack(">I", 3) + field(b"image/png") + field(b"Front")
                 + struct.pack(">IIII", 64, 64, 24, 0) + field(image)).decode())' cover.png)
    generate in/voice.opus -f lavfi -i "$(signal 550)" -c:a libopus -b:a 48k "${tags[@]}" \
      -metadata METADATA_BLOCK_PICTURE="$block"
    generate in/song.ogg -f lavfi -i "$(signal 660)" -c:a libvorbis -b:a 128k -ar 44100
    generate in/show.mka -f lavfi -i "$(signal 770)" -c:a ac3 -b:a 192k -ar 48000
    generate in/deep.wav -f lavfi -i "$(signal 880)" -c:a pcm_s24le -ar 48000
    generate in/vbr.mp3 -f lavfi -i "$(signal 990)" -c:a libmp3lame -q:a 2 -ar 44100 \
      -id3v2_version 3 -write_id3v1 1 -metadata ARTIST=Someone
    generate in/voice.webm -f lavfi -i "$(signal 500)" -c:a libopus -b:a 96k
    # Every ffmpeg that the program runs, its words on one line: what each encoder was asked.
    mkdir recorded
    printf '#!/usr/bin/env bash\nprintf "%%s\\n" "$*" >>%q\nexec %q "$@"\n' "$work/recorded/runs" \
      "$(command -v ffmpeg)" >recorded/ffmpeg
    chmod +x recorded/ffmpeg
    PATH="$work/recorded:$PATH" folder in out
    expect_status 0
    expect_summary "10 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    # FILE CODEC RATE FORMAT BITS VIDEO: what the audio must be, and how many video streams.
    while read -r file codec rate format bits video; do
      for entry in codec_name:"$codec" sample_rate:"$rate" sample_fmt:"$format"; do
        actual=$(audio_entry "out/$file" "${entry%%:*}")
        [ "$actual" = "${entry#*:}" ] || fail "$file: ${entry%%:*} is $actual, expected ${entry#*:}"
      done
      if [ "$bits" != - ]; then
        actual=$(audio_entry "out/$file" bits_per_raw_sample)
        [ "$actual" = "$bits" ] || fail "$file: $actual bits, expected $bits"
      fi
      count=$(ffprobe -v error -select_streams v -show_entries stream=index -of csv=p=0 \
        "out/$file" | wc -l)
      [ "$count" = "$video" ] || fail "$file: $count video streams, expected $video"
      # Never a lower bit rate. A lossless file's: each of these is raised, and the same depth
      # of a louder signal takes more bits. A lossy track's is its own stream's, below.
      if [ "$bits" != - ]; then
        before=$(ffprobe -v error -show_entries format=bit_rate -of csv=p=0 "in/$file")
        after=$(ffprobe -v error -show_entries format=bit_rate -of csv=p=0 "out/$file")
        [[ $before =~ ^[0-9]+$ && $after =~ ^[0-9]+$ ]] && [ "$after" -ge "$before" ] ||
          fail "$file: $after b/s, the input had $before"
      fi
      printf '%s: ' "$file"
      expect_near "$(integrated_loudness "out/$file")" -16
    done <<'END'
music.mp3 mp3 44100 fltp - 1
lossless.flac flac 96000 s32 24 1
apple.m4a alac 44100 s16p 16 0
film.mkv aac 48000 fltp - 1
voice.opus opus 48000 fltp - 1
song.ogg vorbis 44100 fltp - 0
show.mka ac3 48000 fltp - 0
deep.wav pcm_s24le 48000 s32 24 0
vbr.mp3 mp3 44100 fltp - 0
voice.webm opus 48000 fltp - 0
END
    # The M4A file's freeform tags, but the gain's.
    freeform=$(/usr/bin/python3 -c '
import sys
from mutagen.mp4 import MP4
tags = MP4(sys.argv[1]).tags
print(" ".join(sorted(key for key in tags.keys() if key.startswith("----"))))' out/apple.m4a)
    [ "$freeform" = "----:com.apple.iTunes:ISRC ----:com.apple.iTunes:MusicBrainz Track Id" ] ||
      fail "apple.m4a's freeform tags are '$freeform'"
    # Every atom of its ilst but the gain's is there, those that ffmpeg does not write too.
    atoms=$(/usr/bin/python3 -c '
import sys
from mutagen.mp4 import MP4
for path in sys.argv[1:]:
    tags = MP4(path).tags
    print(" ".join(sorted(k for k in tags.keys() if k != "\xa9too" and "replaygain" not in k)))
' in/apple.m4a out/apple.m4a)
    [ "$(sed -n 1p <<<"$atoms")" = "$(sed -n 2p <<<"$atoms")" ] ||
      fail "apple.m4a's atoms are not all kept: $atoms"
    grep -q "tmpo" <<<"$atoms" || fail "apple.m4a has no tempo to keep: $atoms"
    # The Opus file's cover, the same picture with its type and description.
    [ "$(ffmpeg -nostdin -v error -i out/voice.opus -map 0:v -c copy -f image2pipe - | md5sum)" = \
      "$(md5sum <cover.png)" ] || fail "voice.opus lost its cover art"
    grep -qx 'Cover (front),Front' \
      <(ffprobe -v error -show_entries stream_tags=comment,title -of csv=p=0 out/voice.opus) ||
      fail "voice.opus's cover lost its type or description"
    # An MP3 keeps its ID3v2 version and its ID3v1 tag, and a VBR one stays VBR (a Xing header,
    # not Info).
    for file in music.mp3 vbr.mp3; do
      [ "$(od -An -tu1 -j3 -N1 "out/$file" | tr -d ' ')" = 3 ] || fail "$file is no longer ID3v2.3"
    done
    [ "$(tail -c 128 out/vbr.mp3 | head -c 3)" = TAG ] || fail "vbr.mp3 lost its ID3v1 tag"
    # Read whole, not through a pipe: grep -q ends at its match, and head's write after it is a
    # SIGPIPE that pipefail takes for a failure.
    grep -aq Xing <(head -c 65536 out/vbr.mp3) || fail "vbr.mp3 is no longer VBR"
    grep -aq Info <(head -c 65536 out/music.mp3) || fail "music.mp3 is no longer CBR"
    # Each lossy track's rate, by the bytes of its packets, in and out: the audio's own rate is
    # kept (not the whole file's with its cover, nor a guess where the container tells none,
    # as Matroska and WebM), no less and at most a fifth more.
    audio_bytes() {  # audio_bytes FILE: the bytes of its audio packets
      ffmpeg -nostdin -hide_banner -v verbose -i "$1" -map 0:a -c copy -f null - 2>&1 |
        sed -n 's/.*Input stream #0:[0-9]* (audio): [0-9]* packets read (\([0-9]*\) bytes).*/\1/p'
    }
    # The rates in kb/s that the second passes of in/FILE asked of the encoder, in order.
    asked_rates() {  # asked_rates FILE
      grep -F -- " -i in/$1 " recorded/runs | grep -F -- ' -stats -y ' |
        sed -n 's/.* -b:a:0 \([0-9]*\)k .*/\1/p'
    }
    # Each encoder is first asked for the input's rate: the one the stream tells (an MP3's,
    # AC-3's, Vorbis' nominal), else the one its packets make, to the kb/s that -b:a takes;
    # where the stream tells one, the output tells as much. An encoder whose rate moves with the
    # content may land away from it (and be asked once more, for less where it landed above):
    # an output below the input's rate has been asked once more, for more. A VBR MP3 is written
    # at its quality, the V it had, which a louder signal costs more bits.
    while read -r file most quality; do
      before=$(audio_bytes "in/$file")
      after=$(audio_bytes "out/$file")
      mapfile -t asked < <(asked_rates "$file")
      echo "$file: audio $before bytes, then $after; asked for ${asked[*]:-no} kb/s"
      [[ $before =~ ^[0-9]+$ && $after =~ ^[0-9]+$ ]] ||
        fail "$file: no audio bytes read: '$before', '$after'"
      [ "$after" -le $((before * most / 100)) ] ||
        fail "$file: its audio went from $before to $after bytes"
      if [ "$quality" != - ]; then
        [ ${#asked[@]} -eq 0 ] || fail "$file: a VBR MP3 was asked for ${asked[*]} kb/s"
        grep -F -- " -i in/$file " recorded/runs | grep -F -- ' -stats -y ' |
          grep -qF -- " -q:a:0 $quality " || fail "$file was not written at V$quality"
        [ "$after" -ge "$before" ] || fail "$file: its audio went from $before to $after bytes"
        continue
      fi
      [ ${#asked[@]} -gt 0 ] || fail "$file: its encoder was asked for no bit rate"
      told=$(audio_entry "in/$file" bit_rate)
      if [[ $told =~ ^[0-9]+$ ]]; then
        rate=$told
        kept=$(audio_entry "out/$file" bit_rate)
        [[ $kept =~ ^[0-9]+$ ]] && [ "$kept" -ge "$told" ] ||
          fail "$file: its audio stream is at $kept b/s, the input's at $told"
      else
        duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "in/$file")
        rate=$(awk -v b="$before" -v d="$duration" 'BEGIN { if (d > 0) printf "%d", b * 8 / d }')
        [[ $rate =~ ^[0-9]+$ ]] || fail "$file: no rate from $before bytes in '$duration' s"
      fi
      [ $((asked[0] * 1000)) -ge $((rate - 500)) ] ||
        fail "$file: first written at ${asked[0]} kb/s, its input's audio at $rate b/s"
      if [ "$after" -lt "$before" ]; then
        [ ${#asked[@]} -ge 2 ] && [ "${asked[-1]}" -gt "${asked[0]}" ] ||
          fail "$file: its audio went from $before to $after bytes, and its encoder was not asked once more for more"
      fi
    done <<'END'
music.mp3 120 -
vbr.mp3 200 2
film.mkv 120 -
voice.opus 120 -
song.ogg 120 -
show.mka 120 -
voice.webm 120 -
END
    [ "$(audio_entry out/music.mp3 bit_rate)" -ge 96000 ] || fail "the MP3 lost bit rate"
    [ "$(audio_entry out/show.mka codec_name)" = ac3 ] || fail "the AC-3 track changed"
    # The tags: the artist stays, the gains go, wherever the container keeps them.
    for file in music.mp3 lossless.flac apple.m4a film.mkv voice.opus; do
      all=$(ffprobe -v error -show_entries format_tags:stream_tags -of flat "out/$file")
      grep -qi 'artist="Someone"' <<<"$all" || fail "$file lost its ARTIST tag: $all"
      ! grep -qiE 'replaygain|r128|itunnorm' <<<"$all" || fail "$file kept a gain tag: $all"
    done
    ;;
  interrupts)
    # SIGINT and SIGTERM to the program alone, and SIGINT to its whole process group as a
    # terminal's Ctrl-C sends it, while second passes run (slowed to the media's own pace): every
    # ffmpeg ends, no partial file and no file under an output's name is left, the status tells
    # which signal it was, and the next run does the folder whole.
    mkdir in
    for n in 1 2 3 4; do generate "in/$n.wav" -f lavfi -i "$(signal $((300 + n * 100)))"; done
    # shellcheck disable=SC2016 # the fake's own code
    fake_second_pass 'exec "$ffmpeg" -re "$@"'
    for how in INT TERM group-INT; do
      rm -f ffmpeg.pids
      status=0
      if [ "$how" = group-INT ]; then
        setsid env PATH="$work/fake:$PATH" "$program" -j 2 in out >out.txt 2>err.txt &
      else
        PATH="$work/fake:$PATH" "$program" -j 2 in out >out.txt 2>err.txt &
      fi
      pid=$!
      wait_for_second_passes 2
      [ -n "$(find out -name '.*.partial.wav')" ] || fail "no partial file while the passes run"
      [ -n "$(running_ffmpegs)" ] || fail "no ffmpeg of the program is running"
      case $how in
        INT) kill -INT "$pid" ;;
        TERM) kill -TERM "$pid" ;;
        group-INT) kill -INT -- "-$pid" ;;
      esac
      wait "$pid" || status=$?
      echo "--- $how: status $status"
      cat out.txt err.txt
      case $how in
        TERM) expect_status 143 ;;
        *) expect_status 130 ;;
      esac
      expect_line err.txt "gainscout-folder: interrupted"
      # The files that the interrupt stopped are not failures of theirs.
      ! grep -q '^failed: ' err.txt || fail "an interrupted file is reported as failed"
      [ -z "$(find out -type f)" ] || fail "files are left: $(find out -type f)"
      left=$(running_ffmpegs)
      [ -z "$left" ] || fail "an ffmpeg is still running after the program ended: $left"
      check_inputs
    done
    folder -j 4 in out
    expect_status 0
    expect_summary "4 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_output out/1.wav audio pcm_s16le 44100 1
    ;;
  tracks)
    # A film with two audio tracks, the second a commentary near -60 LUFS, subtitles, a font and
    # chapters: each track is normalized on its own, every other stream is kept with its
    # language, title and disposition, and the figures of the track that gainscout measures are
    # the standard meter's.
    mkdir in
    printf '1\n00:00:00,500 --> 00:00:02,000\nHello\n' >subs.srt
    printf 'not really a font\n' >font.ttf
    printf ';FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2500\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=2500\nEND=5000\ntitle=Two\n' >chapters.txt
    ffmpeg -nostdin -v error -i subs.srt subs.ass
    # Two subtitles, neither default: ffmpeg makes the first one default unless told.
    generate in/film.mkv -f lavfi -i "testsrc=size=160x120:rate=10:duration=5" \
      -f lavfi -i "$(signal 330),aformat=channel_layouts=stereo" \
      -f lavfi -i "$(signal 550 0.02)" -i subs.srt -i chapters.txt -i subs.ass -map_chapters 4 \
      -map 0 -map 1 -map 2 -map 3 -map 5 -attach font.ttf \
      -metadata:s:t mimetype=application/x-truetype-font \
      -c:v mpeg4 -c:a aac -b:a 128k -c:s:0 srt -c:s:1 ass -metadata:s:a:0 language=eng \
      -metadata:s:a:0 title="English 5.1 mix" -metadata:s:a:1 language=fra \
      -metadata:s:a:1 title=Commentaire -disposition:a:0 default -disposition:a:1 comment \
      -metadata:s:s:0 language=eng -disposition:s:0 0 -metadata:s:s:1 language=ger \
      -disposition:s:1 forced
    streams() {  # streams FILE: each stream's kind, language, title and disposition flags
      ffprobe -v error -show_entries \
        stream=codec_type:stream_tags=language,title:stream_disposition=default,comment,forced \
        -of compact=nk=0 "$1" | sed 's/^stream|//; s/|index=[0-9]*//'
    }
    folder in out
    expect_status 0
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_tracks out/film.mkv video,audio,audio,subtitle,subtitle,attachment aac,44100,2 aac,44100,1
    [ "$(streams out/film.mkv)" = "$(streams in/film.mkv)" ] ||
      fail "the streams changed:"$'\n'"$(streams in/film.mkv)"$'\n'"$(streams out/film.mkv)"
    chapters=$(ffprobe -v error -show_entries chapter=start_time,end_time:chapter_tags=title \
      -of csv=p=0 out/film.mkv)
    [ "$chapters" = "$(ffprobe -v error -show_entries chapter=start_time,end_time:chapter_tags=title \
      -of csv=p=0 in/film.mkv)" ] || fail "the chapters changed: $chapters"
    # Only the commentary: the English track is the input's, packet for packet.
    folder -a fra in only-fra
    expect_status 0
    [ "$(ffmpeg -nostdin -v error -i in/film.mkv -map 0:a:0 -c copy -f md5 -)" = \
      "$(ffmpeg -nostdin -v error -i only-fra/film.mkv -map 0:a:0 -c copy -f md5 -)" ] ||
      fail "-a fra changed the English track"
    printf 'only-fra, track 1: '
    expect_near "$(track_loudness only-fra/film.mkv 1)" -16
    folder -a 0 in only-first
    expect_status 0
    [ "$(ffmpeg -nostdin -v error -i in/film.mkv -map 0:a:1 -c copy -f md5 -)" = \
      "$(ffmpeg -nostdin -v error -i only-first/film.mkv -map 0:a:1 -c copy -f md5 -)" ] ||
      fail "-a 0 changed the commentary"
    # A language by any of its codes; a file in which nothing is chosen is left alone, saying
    # what it has.
    folder -a fr in by-fr
    expect_status 0
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    for choice in deu 5; do
      folder -a "$choice" in "none-$choice"
      expect_status 0
      expect_summary "0 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 1 ignored"
      expect_line out.txt "ignored: in/film.mkv: -a $choice chooses none of its audio tracks: track 0 (eng, English 5.1 mix), track 1 (fra, Commentaire)"
      [ -z "$(find "none-$choice" -type f)" ] || fail "-a $choice wrote a file"
    done
    # The figures of the dry run against the meter's own for the track that gainscout measures
    # (the folder program does not run on the 7.1 build, which has no ebur128).
    builds=(debian)
    for build in "${builds[@]}"; do
      search=$PATH
      [ "$build" = 7.1 ] && search="$work/ffmpeg-7.1:$PATH"
      options=$(PATH="$search" "$gainscout" in/film.mkv 2>gainscout.err)
      measured=$(sed -n 's/.*: the input has 2 audio streams and loudnorm measured stream 0:\([0-9]\).*/\1/p' \
        gainscout.err)
      # Stream 0:1 is audio track 0, stream 0:2 track 1.
      track=$((measured - 1))
      PATH="$search" folder -n in dry
      line=$(grep "^measured: in/film.mkv track $track " out.txt) || fail "no dry-run line of track $track"
      # The folder's figures are the standard meter's, as ebur128 shows them by itself.
      read -r level peak < <(PATH="$search" meter_figures in/film.mkv "$track")
      grep -qF "I $level LUFS, TP " <<<"$line" || fail "ffmpeg $build: I $level is not in: $line"
      shown=$(sed -n 's/.* TP \(-[0-9.]*\) dBTP.*/\1/p' <<<"$line")
      expect_numbers "ffmpeg $build: the TP of '$line' and the meter's" "$shown" "$peak"
      awk -v a="$shown" -v b="$peak" 'BEGIN { d = a - b; exit !(d < 0.05 && d > -0.05) }' ||
        fail "ffmpeg $build: TP $peak is not $shown in: $line"
      echo "ffmpeg $build: track $track measures as the meter does: $line"
    done
    ;;
  report)
    # The JSON Lines report, read with a JSON parser: one object a file, of every result, with
    # each track's measured values, targets, action and output figures; on standard output with
    # "-", the lines for people then on standard error.
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)"
    generate in/tone.wav -f lavfi -i "sine=frequency=440:duration=4" -ar 22050
    generate "in/two tracks.mkv" -f lavfi -i "$(signal 330)" -f lavfi -i "anullsrc=r=44100:cl=mono" \
      -t 5 -map 0 -map 1 -c:a flac -metadata:s:a:0 language=eng
    # An ID3 tag and nothing after it: a damaged MP3.
    printf 'ID3\x03\x00\x00\x00\x00\x00\x00x\n' >in/x.mp3
    folder --report report.jsonl in out
    expect_status 1
    folder --report=- in out
    expect_status 1
    [ ! -s err.txt ] || grep -q '^gainscout-folder: ' err.txt || fail "the summary is not on standard error"
    cp out.txt second.jsonl
    python3 - report.jsonl second.jsonl <<'PY' || fail "the report is not what it should be"
import json, sys
first = [json.loads(line) for line in open(sys.argv[1])]
second = [json.loads(line) for line in open(sys.argv[2])]
by_input = {entry["input"]: entry for entry in first}
assert all(entry["schema"] == 3 for entry in first + second), first
assert by_input["in/x.mp3"]["result"] == "failed", by_input["in/x.mp3"]
assert by_input["in/x.mp3"]["reason"].startswith("ffmpeg printed no loudness report"), by_input
tone = by_input["in/tone.wav"]["tracks"][0]
assert tone["action"] == "normalized" and tone["mode"] == "linear", tone
# A lossless linear output is what its gain makes it: predicted, not measured again.
assert not tone["measured"] and tone["landing"] == "on-target", tone
assert tone["output_i"] == -16 and abs(tone["input_i"] + tone["gain_db"] + 16) < 0.001, tone
a = by_input["in/a.wav"]
assert a["result"] == "done" and a["output"] == "out/a.wav", a
track = a["tracks"][0]
assert track["action"] == "normalized" and track["mode"] == "linear", track
assert track["target_i"] == -16 and track["target_tp"] == -1 and track["target_lra"] == 6, track
assert abs(track["output_i"] + 16) <= 0.5 and track["output_tp"] <= -0.9, track
assert track["codec"] == "pcm_s16le" and track["input_i"] < -20, track
two = by_input["in/two tracks.mkv"]
assert [t["action"] for t in two["tracks"]] == ["normalized", "copied"], two
assert two["tracks"][0]["language"] == "eng" and two["tracks"][1]["input_i"] is None, two
assert two["tracks"][1]["output_i"] is None and two["tracks"][1]["landing"] == "", two
# The second run skips what the first did, and says so.
results = {entry["input"]: entry["result"] for entry in second}
assert results["in/a.wav"] == "skipped" and results["in/tone.wav"] == "skipped", results
print("the report reads as JSON and says what happened")
PY
    ;;
  album)
    # An album of three tracks mastered at their own levels keeps their differences and, as one
    # programme, lands at I; a second album gets its own gain; a folder of one file is that
    # file; an album whose loudest peak holds it says so.
    mkdir -p in/quiet in/other in/single in/peaky
    for level in 26:0.03 20:0.06 14:0.12; do
      generate "in/quiet/${level%%:*}.flac" -f lavfi \
        -i "sine=frequency=${level%%:*}0:duration=6,volume=${level##*:}" -ar 44100
    done
    generate in/other/a.flac -f lavfi -i "sine=frequency=500:duration=4,volume=0.02" -ar 48000
    generate in/other/b.wav -f lavfi -i "sine=frequency=700:duration=4,volume=0.05" -ar 48000
    generate in/single/one.flac -f lavfi -i "$(signal 440 0.05)" -ar 44100
    # Quiet tones, one with a click near full scale at its start.
    generate in/peaky/a.flac -f lavfi -i "sine=frequency=300:duration=4,volume=0.2" -ar 44100
    generate in/peaky/b.flac -f lavfi \
      -i "sine=frequency=500:duration=4,volume='if(lt(t,0.05),7,0.2)':eval=frame" -ar 44100
    folder --album --report report.jsonl in out
    expect_status 0
    expect_summary "8 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    declare -A before after
    for track in 26 20 14; do
      before[$track]=$(fine_loudness "in/quiet/$track.flac")
      after[$track]=$(fine_loudness "out/quiet/$track.flac")
    done
    for pair in 26:20 20:14 26:14; do
      a=${pair%%:*} b=${pair##*:}
      expect_within "$(awk -v x="${before[$a]}" -v y="${before[$b]}" 'BEGIN { print x - y }')" \
        "$(awk -v x="${after[$a]}" -v y="${after[$b]}" 'BEGIN { print x - y }')" 0.05 \
        "the difference of tracks $a and $b"
    done
    album=$(fine_loudness out/quiet/14.flac out/quiet/20.flac out/quiet/26.flac)
    printf 'the album as one programme: %s LUFS\n' "$album"
    expect_within "$album" -16 0.2 "the album's loudness"
    other=$(fine_loudness out/other/a.flac out/other/b.wav)
    expect_within "$other" -16 0.2 "the second album's loudness"
    expect_within "$(fine_loudness out/single/one.flac)" -16 0.2 "a folder of one file"
    # With several albums, each line names its album.
    grep -q '^done: in/peaky/b.flac -> out/peaky/b.flac (.*; album in/peaky, I -[0-9.]* LUFS by a gain of [-+][0-9.]* dB, [0-9.]* LU below I -16, held by its true peak)$' out.txt ||
      fail "the album held by its peak does not say so"
    gains=$(grep -o '"album":{[^}]*}' report.jsonl | sed 's/.*"gain_db":\([^,]*\),.*/\1/' | sort -u | wc -l)
    [ "$gains" -eq 3 ] || fail "$gains album gains in the report, expected 3"
    ! grep -q '"input":"in/single/one.flac".*"album"' report.jsonl ||
      fail "a folder of one file is reported as an album"
    # A track added to a done album makes the album's other files written again.
    generate in/quiet/30.flac -f lavfi -i "sine=frequency=300:duration=6,volume=0.02" -ar 44100
    remember_inputs
    folder --album in out
    expect_status 0
    expect_summary "4 done, 0 off-target, 5 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    folder --album --dynamic in out
    expect_status 2
    # A box set's discs, each in its own folder, are one album: one gain for all four tracks,
    # which keep their differences across the discs.
    mkdir -p box/"CD1" box/"cd 2"
    generate box/CD1/a.flac -f lavfi -i "sine=frequency=300:duration=5,volume=0.05" -ar 44100
    generate box/CD1/b.flac -f lavfi -i "sine=frequency=400:duration=5,volume=0.08" -ar 44100
    generate "box/cd 2/c.flac" -f lavfi -i "sine=frequency=500:duration=5,volume=0.03" -ar 44100
    generate "box/cd 2/d.flac" -f lavfi -i "sine=frequency=600:duration=5,volume=0.13" -ar 44100
    folder --album --report box.jsonl box box-out
    expect_status 0
    gains=$(grep -o '"album":{[^}]*}' box.jsonl | sed 's/.*"gain_db":\([^,]*\),.*/\1/' | sort -u)
    [ "$(wc -l <<<"$gains")" -eq 1 ] || fail "the discs got gains of their own: $gains"
    expect_within "$(fine_loudness box-out/CD1/a.flac box-out/CD1/b.flac "box-out/cd 2/c.flac" \
      "box-out/cd 2/d.flac")" -16 0.2 "the box set's loudness"
    ;;
  album_by_tags)
    # --album-by tags: the tracks whose tags name one album, in folders of their own and in
    # containers that keep their tags in the file (MP3, FLAC) or in the stream (Ogg), are one
    # album at one gain; another artist's album of the same title, and a file without an album
    # tag, are each alone. Each album's line names it by its tags.
    mkdir -p "in/disc one" "in/disc two" in/misc
    tags=(-metadata "album=Blue Train" -metadata "album_artist=John Coltrane")
    generate "in/disc one/1.mp3" -f lavfi -i "$(signal 330 0.4)" "${tags[@]}"
    generate "in/disc two/2.ogg" -f lavfi -i "$(signal 440 0.1)" -c:a libvorbis "${tags[@]}"
    generate "in/disc two/3.flac" -f lavfi -i "$(signal 550 0.2)" "${tags[@]}"
    generate in/misc/4.flac -f lavfi -i "$(signal 660 0.1)" -metadata "album=Blue Train" \
      -metadata "artist=Lee Morgan"
    generate in/misc/5.flac -f lavfi -i "$(signal 770 0.1)"
    folder --album-by tags --report report.jsonl in out
    expect_status 0
    expect_summary "5 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    for name in "disc one/1.mp3" "disc two/2.ogg" "disc two/3.flac"; do
      grep -qF "done: in/$name -> out/$name (" out.txt && grep "done: in/$name " out.txt |
        grep -qF '; album "Blue Train" by "John Coltrane", I ' ||
        fail "in/$name is not said to be of its album"
    done
    gains=$(grep -o '"album":{"title":"Blue Train","artist":"John Coltrane",[^}]*}' report.jsonl |
      sed 's/.*"gain_db":\([^,]*\),.*/\1/' | sort -u)
    [ "$(wc -l <<<"$gains")" -eq 1 ] && [ "$(grep -c '"title":"Blue Train","artist":"John Coltrane"' report.jsonl)" -eq 3 ] ||
      fail "the album's tracks have not one gain: $gains"
    album=$(fine_loudness "out/disc one/1.mp3" "out/disc two/2.ogg" "out/disc two/3.flac")
    printf 'the album as one programme: %s LUFS\n' "$album"
    expect_within "$album" -16 0.3 "the album's loudness"
    expect_within "$(fine_loudness out/misc/4.flac)" -16 0.2 "another artist's album"
    expect_within "$(fine_loudness out/misc/5.flac)" -16 0.2 "a file of no album"
    ! grep -q 'done: in/misc/5.flac .*; album' out.txt || fail "a file of no album names one"
    # By folder, the same files are the folders' albums: two of two files, and one alone.
    folder --album --force in by-folder
    expect_status 0
    [ "$(grep -c '; album in/disc two, ' out.txt)" -eq 2 ] && [ "$(grep -c '; album in/misc, ' out.txt)" -eq 2 ] ||
      fail "by folder, the albums are not the folders"
    ;;
  album_lossy)
    # A 128 kb/s MP3 of an MP3 of pink noise comes out some 0.7 LU below where the gain alone
    # puts it, outside an album's 0.2 LU: the openings of the tracks show that drift before
    # their first tries, so that the tracks need no correction for it: fewer than one a track,
    # where without them each takes one (with them a track lands some 0.15 LU above its level,
    # now and then past 0.2, and the LAME of ffmpeg 9 moves one of them 0.4 LU for 0.08 dB).
    # Nothing of the openings is left, and the album lands at its I as one programme.
    mkdir in
    for n in 1 2 3; do
      generate "in/$n.mp3" -f lavfi \
        -i "anoisesrc=color=pink:amplitude=0.$((n + 1)):duration=$((30 + 5 * n)):seed=$n" \
        -ar 44100 -b:a 128k
    done
    folder -j 3 --album -i -30 --report report.jsonl in out
    expect_status 0
    expect_summary "3 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    retries=$(grep -o '"retries":[0-9]*' report.jsonl | awk -F: '{ sum += $2 } END { print sum + 0 }')
    [ "$retries" -lt 3 ] || fail "the tracks took $retries corrections"
    left=$(find out -name '.*' ! -name .gainscout-folder.log)
    [ -z "$left" ] || fail "left behind: $left"
    expect_within "$(fine_loudness out/1.mp3 out/2.mp3 out/3.mp3)" -30 0.2 "the album's loudness"
    ;;
  skip_within)
    # A file already within the bound of I and under TP is copied byte for byte; one outside is
    # written; a dry run says which.
    mkdir in
    generate in/near.mp3 -f lavfi -i "$(signal 440 0.05)" -ar 44100 -b:a 128k
    folder in first
    expect_status 0
    cp first/near.mp3 in/ready.mp3
    remember_inputs
    folder -n --skip-within 0.5 in out
    expect_status 0
    expect_summary "dry run: 1 to do, 1 to copy, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    grep -q '^would copy: in/ready.mp3 -> out/ready.mp3 (I -1[56].[0-9] LUFS, TP -[0-9.]* dBTP, within 0.5 LU of I -16)$' out.txt ||
      fail "the dry run does not say what would be copied"
    folder --skip-within 0.5 --report report.jsonl in out
    expect_status 0
    expect_summary "1 done, 1 copied, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    cmp in/ready.mp3 out/ready.mp3 || fail "the copy is not the input byte for byte"
    grep -q '"input":"in/ready.mp3".*"result":"copied".*"input_i":-1[56]\.' report.jsonl ||
      fail "the report does not give the copy with its figures"
    # A lossy file that its true peak holds where one gain within the bound would leave it is
    # what a run would make: copied too.
    mkdir held
    generate held/clicks.mp3 -f lavfi \
      -i "aevalsrc=0.03*sin(2*PI*440*t)+0.8*lt(mod(t\,0.5)\,0.0004):s=44100:d=8" -b:a 128k
    folder held held-first
    expect_status 0
    mkdir held-again
    cp held-first/clicks.mp3 held-again/
    folder --skip-within 0.5 held-again held-out
    expect_status 0
    expect_summary "0 done, 1 copied, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    grep -q '^copied: held-again/clicks.mp3 -> held-out/clicks.mp3 (I -[0-9.]* LUFS, TP -[0-9.]* dBTP, within 0.5 LU of the level that its true peak allows)$' out.txt ||
      fail "the held file is not said to be copied"
    cmp held-again/clicks.mp3 held-out/clicks.mp3 || fail "the held copy is not the input byte for byte"
    ;;
  check_only)
    # A delivery check: each file judged by the preset's standard, nothing written but the report,
    # the exit status 3 when a file is not compliant.
    mkdir in
    generate in/spot.wav -f lavfi -i "$(signal 440 0.05)" -ar 48000
    folder -p ebu-r128 in delivered
    expect_status 0
    mkdir check
    cp delivered/spot.wav check/ok.wav
    cp in/spot.wav check/quiet.wav
    # 30 s with a burst of 3 s, 8 dB louder: at I -23 its short-term loudness is near -17.
    mkdir spot
    generate spot/burst.wav -f lavfi \
      -i "sine=frequency=440:duration=30,volume='if(between(t,10,13),2.5,1)':eval=frame" -ar 48000
    folder -p ebu-r128 spot/burst.wav check/burst.wav
    expect_status 0
    folder --check-only -p ebu-r128 --report report.jsonl check
    expect_status 3
    grep -qx 'compliant: check/ok.wav (I -23.0 LUFS, TP -[0-9.]* dBTP, LRA [0-9.]* LU)' out.txt ||
      fail "the compliant file is not said so"
    grep -q '^not compliant: check/quiet.wav (.*): I -[0-9.]* LUFS, not within 0.5 LU of -23$' out.txt ||
      fail "the quiet file is not said to miss I"
    expect_summary "check by ebu-r128: 2 compliant, 1 not compliant, 0 failed; 0 warned, 0 ignored"
    grep -q '"input":"check/ok.wav","output":"","result":"checked".*"standard":"ebu-r128","compliant":true' report.jsonl ||
      fail "the report does not give the verdict"
    [ "$(ls check)" = "$(printf 'burst.wav\nok.wav\nquiet.wav')" ] || fail "the check wrote: $(ls check)"
    folder --check-only -p ebu-r128-s1 check/burst.wav
    expect_status 3
    grep -q '^not compliant: check/burst.wav (.*short-term at most -[0-9.]* LUFS): .*short-term -[0-9.]* LUFS, above -18$' out.txt ||
      fail "the burst's short-term loudness is not the reason"
    folder --check-only -p ebu-r128 check/ok.wav
    expect_status 0
    # Written for ebu-r128-s1, the burst goes through a dynamic pass that holds it under -18.
    folder -p ebu-r128-s1 --report s1.jsonl spot/burst.wav s1/burst.wav
    expect_status 0
    grep -q '"mode":"dynamic"' s1.jsonl || fail "the burst was not written dynamically"
    folder --check-only -p ebu-r128-s1 s1/burst.wav
    expect_status 0
    folder --check-only check/ok.wav out
    expect_status 2
    expect_line err.txt "gainscout-folder: error: --check-only takes an input alone (got 2 names)"
    # Written with a preset: the verdict on the done line and in the summary.
    folder -p ebu-r128 -i -20 in written
    expect_status 0
    grep -q '^done: in/spot.wav -> written/spot.wav (I -20.0 LUFS, TP -[0-9.]* dBTP; not compliant with ebu-r128: I -20.0 LUFS, not within 0.5 LU of -23)$' out.txt ||
      fail "the done line does not say that it is not compliant"
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored; 1 not compliant with ebu-r128"
    # An album mastered as one programme: its tracks at their own levels, not compliant each,
    # the album compliant as one, and the check by albums ends with status 0.
    mkdir -p albums/quiet
    for level in 26:0.03 20:0.06 14:0.12; do
      generate "albums/quiet/${level%%:*}.flac" -f lavfi \
        -i "sine=frequency=${level%%:*}0:duration=6,volume=${level##*:}" -ar 44100
    done
    folder --album albums albums-out
    expect_status 0
    folder --check-only --album albums-out
    expect_status 0
    grep -q '^compliant: album albums-out/quiet (I -16.0 LUFS, TP -[0-9.]* dBTP, 3 files)$' out.txt ||
      fail "the album is not judged as one programme"
    [ "$(grep -c '^not compliant: albums-out/quiet/' out.txt)" -eq 3 ] ||
      fail "the tracks do not keep their own verdicts"
    expect_summary "check by the targets: 0 compliant, 3 not compliant, 0 failed; 0 warned, 0 ignored; albums: 1 compliant, 0 not compliant"
    folder --check-only albums-out
    expect_status 3
    ;;
  dual_mono)
    # A mono track normalized as played on two speakers: -16 dual-mono is -19 as one channel.
    mkdir in
    generate in/voice.wav -f lavfi -i "$(signal 300 0.05)" -ar 44100 -ac 1
    generate in/stereo.wav -f lavfi -i "$(signal 300 0.05)" -ar 44100 -ac 2
    folder --dual-mono in out
    expect_status 0
    expect_within "$(fine_loudness out/voice.wav)" -19 0.15 "the mono file as one channel"
    expect_within "$(fine_loudness -dualmono out/voice.wav)" -16 0.15 "the mono file as dual mono"
    expect_within "$(fine_loudness out/stereo.wav)" -16 0.15 "a stereo file"
    ;;
  every_file_counted)
    # Every entry under the input is done, failed with the system's reason, or ignored, and
    # counted; one that cannot be read stops nothing else. Run as a user who may not read all.
    if [ "$(id -u)" -eq 0 ]; then
      command -v setpriv >/dev/null || { echo "SKIPPED: setpriv is not installed" >&2; exit 77; }
      run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
      chmod 777 "$work"
    fi
    mkdir -p in/locked
    generate in/a.wav -f lavfi -i "$(signal 440)"
    generate in/b.mp3 -f lavfi -i "$(signal 330)"
    generate in/locked/c.wav -f lavfi -i "$(signal 550)"
    generate in/secret.wav -f lavfi -i "$(signal 660)"
    generate "in/screen recording.mp4" -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" \
      -c:v mpeg4
    printf 'hello\n' >in/text.mp3
    printf 'x\n' >in/notes.txt
    ln -s nowhere.wav in/dangling.wav
    mkfifo in/fifo.wav
    # Names that differ in case alone, and names that Windows refuses, are files as any other
    # on a file system that takes names as they are given; one that ends in a dot has no
    # media extension.
    for name in A.wav aux.wav b.wav.; do cp in/a.wav "in/$name"; done
    chmod 000 in/locked in/secret.wav
    folder in out
    expect_status 1
    expect_summary "4 done, 0 off-target, 0 up to date, 0 skipped, 2 failed; 0 warned, 6 ignored"
    expect_line err.txt "failed: in/locked: cannot be read: Permission denied (os error 13)"
    expect_line err.txt "failed: in/secret.wav: cannot be read: Permission denied (os error 13)"
    # A text under a media name holds no media: ignored, with its line.
    grep -q '^ignored: in/text.mp3: it holds no media that ffmpeg can read (' out.txt ||
      fail "in/text.mp3 is not said to be ignored"
    expect_line out.txt "ignored: in/screen recording.mp4: it has no audio track (it has 1 video stream)"
    expect_line out.txt "ignored: in/dangling.wav: it is a link to nothing (nowhere.wav)"
    expect_line out.txt "ignored: in/fifo.wav: it is a FIFO, no file"
    expect_files out A.wav a.wav aux.wav b.mp3
    # An input that cannot be read makes nothing, not even the output folder.
    folder in/secret.wav single/out.wav
    expect_status 2
    expect_line err.txt "gainscout-folder: error: the input in/secret.wav cannot be read: Permission denied (os error 13)"
    [ ! -e single ] || fail "the output folder of an unreadable input was made"
    # An output folder that cannot be written stops the run before anything is measured.
    mkdir -p locked-out
    chmod 555 locked-out
    folder in locked-out
    expect_status 2
    expect_line err.txt "gainscout-folder: error: cannot write into the output folder locked-out: Permission denied (os error 13)"
    [ ! -s out.txt ] || fail "files were measured for an output that cannot be written"
    # One file into a folder, new or existing: under its own name there.
    folder in/a.wav new/
    expect_status 0
    ${run_as[@]+"${run_as[@]}"} mkdir -p existing
    folder in/b.mp3 existing
    expect_status 0
    expect_files new a.wav
    expect_files existing b.mp3
    # One file into another container: the container's codec; a name of no media kind fails
    # at once, before anything is measured.
    folder in/a.wav converted/a.flac
    expect_status 0
    [ "$(audio_entry converted/a.flac codec_name)" = flac ] || fail "a.flac is not FLAC"
    folder in/a.wav converted/a.txt
    expect_status 1
    expect_line err.txt "failed: in/a.wav: its output converted/a.txt has no media extension that gainscout-folder writes (--help lists them)"
    chmod 755 in/locked
    chmod 644 in/secret.wav
    ;;
  stopped_analysis)
    # An analysis that ffmpeg stops on the way (a stream it cannot go on with) has figures of a
    # part of the file only: the file fails with ffmpeg's last words, and is not done.
    mkdir -p in fake
    generate in/a.wav -f lavfi -i "$(signal 440)"
    generate in/b.wav -f lavfi -i "$(signal 330)"
    {
      printf '#!/usr/bin/env bash\n'
      printf 'case " $* " in *" in/b.wav "*ebur128*) %q "$@"; echo "Conversion failed!" >&2; exit 1 ;; esac\n' \
        "$(command -v ffmpeg)"
      printf 'exec %q "$@"\n' "$(command -v ffmpeg)"
    } >fake/ffmpeg
    chmod +x fake/ffmpeg
    PATH="$work/fake:$PATH" folder in out
    expect_status 1
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 0 ignored"
    expect_line err.txt "failed: in/b.wav: ffmpeg stopped before the end of the input (status 1), so its figures cover a part of it"
    expect_line err.txt '    "Conversion failed!"'
    expect_files out a.wav
    ;;
  more_containers)
    # Each container that ffmpeg writes back keeps its codec and, lossless, its sample format.
    mkdir in
    tone=$(signal 440)
    generate in/a.ac3 -f lavfi -i "$tone" -ac 2 -c:a ac3
    generate in/a.eac3 -f lavfi -i "$tone" -ac 2 -c:a eac3
    generate in/book.m4b -f lavfi -i "$tone" -c:a aac -f ipod
    generate in/a.dts -f lavfi -i "$tone" -ac 2 -c:a dca -strict -2
    generate in/a.mp2 -f lavfi -i "$tone" -c:a mp2
    generate in/a.wv -f lavfi -i "$tone" -c:a wavpack
    generate in/a.caf -f lavfi -i "$tone" -c:a alac
    generate in/a.au -f lavfi -i "$tone" -c:a pcm_s16be
    generate in/a.w64 -f lavfi -i "$tone" -c:a pcm_s16le
    generate in/a.mka -f lavfi -i "$tone" -c:a libopus
    folder in out
    expect_status 0
    expect_summary "10 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    for file in a.ac3 a.eac3 book.m4b a.dts a.mp2 a.wv a.caf a.au a.w64 a.mka; do
      [ "$(audio_entry "out/$file" codec_name,sample_fmt)" = "$(audio_entry "in/$file" codec_name,sample_fmt)" ] ||
        fail "out/$file is $(audio_entry "out/$file" codec_name,sample_fmt), its input $(audio_entry "in/$file" codec_name,sample_fmt)"
      expect_on_target "out/$file"
    done
    ;;
  lost_writes)
    # What people and programs are told is never lost unsaid: standard output or the report on
    # a full device is an error with the system's words and status 1, though the files are
    # done; the report's folder is made as an output folder is; -j beyond what helps is taken.
    [ -w /dev/full ] || { echo "SKIPPED: no /dev/full" >&2; exit 77; }
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)"
    remember_inputs
    status=0
    "$program" in out >/dev/full 2>err.txt || status=$?
    cat err.txt
    expect_status 1
    expect_line err.txt "gainscout-folder: error: cannot write standard output: No space left on device (os error 28)"
    expect_files out a.wav
    rm -rf out
    for report in /dev/full -; do
      status=0
      "$program" --report "$report" in out >/dev/full 2>err.txt || status=$?
      cat err.txt
      expect_status 1
      grep -q '^gainscout-folder: error: cannot write the report .*: No space left on device (os error 28)$' err.txt ||
        [ "$report" = - ] || fail "the lost report is not said"
      rm -rf out
    done
    folder -j 9999 --report "reports/new/run.jsonl" in out
    expect_status 0
    [ -s reports/new/run.jsonl ] || fail "the report's folder was not made"
    # Help and version on a full device too.
    for option in --help --version; do
      status=0
      "$program" "$option" >/dev/full 2>err.txt || status=$?
      expect_status 1
      expect_line err.txt "gainscout-folder: error: cannot write standard output: No space left on device (os error 28)"
    done
    # A report that would be written under INPUT is refused before anything is made.
    folder --report in/a.wav in elsewhere
    expect_status 2
    grep -q '^gainscout-folder: error: the report in/a.wav would be written at .*, inside the input folder: give it a place outside$' err.txt ||
      fail "a report inside the input folder is not refused"
    [ ! -e elsewhere ] || fail "the output folder was made for a refused report"
    ;;
  same_folder_any_name)
    # One folder under two names, a link and a bind mount (in a mount namespace of the case's
    # own): an output that is the input is refused, and one inside it under the other name is
    # passed over by the scan, not nested again on a re-run.
    mkdir same
    generate same/a.wav -f lavfi -i "$(signal 440)"
    ln -s same linked
    folder same linked
    expect_status 2
    expect_line err.txt "gainscout-folder: error: the output folder is the input folder: the outputs would replace the inputs"
    if ! unshare --mount true 2>/dev/null; then
      echo "!!! no mount namespace can be made here (not root, or none allowed): the bind mount is not tried" >&2
    else
      mkdir alias
      # Mounts propagate as they do outside (unchanged), so that an ffmpeg that runs in a
      # root folder of its own, whose view of this folder is a mount of it, sees the alias too;
      # the mount is taken down again on the way out.
      unshare --mount --propagation unchanged bash -c '
        mount --bind same alias || exit 77
        trap "umount alias" EXIT
        "$1" same alias >out.txt 2>err.txt; echo "alias: $?" >statuses
        "$1" same alias/out >/dev/null 2>&1; "$1" same alias/out >out.txt 2>>err.txt
        echo "nested: $?" >>statuses' _ "$program"
      case $? in
        77) echo "!!! a bind mount is not allowed here: it is not tried" >&2 ;;
        0)
          cat statuses out.txt err.txt
          grep -qx "alias: 2" statuses || fail "the input under a bind mount was not refused"
          expect_line err.txt "gainscout-folder: error: the output folder is the input folder: the outputs would replace the inputs"
          grep -qx "nested: 0" statuses || fail "the run into alias/out failed"
          expect_summary "0 done, 0 off-target, 1 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
          [ ! -e same/out/out ] || fail "the output folder was taken for input: same/out/out"
          ;;
        *) fail "the runs under the bind mount ended with status $?" ;;
      esac
    fi
    ;;
  film_sync)
    # A film whose AAC track is written again (its corrections) while its AC-3 track is copied
    # from the first try: each track keeps its place against the video, as one pass of ffmpeg
    # leaves it (the AC-3 encoder's own delay aside), however often it was copied.
    mkdir in
    generate in/film.mkv -f lavfi -i "testsrc=size=160x120:rate=25:duration=6" \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:duration=6,volume='if(between(t,2,2.01),8,1)':eval=frame" \
      -f lavfi -i "anoisesrc=color=brown:amplitude=0.1:duration=6,volume='if(between(t,2,2.01),8,1)':eval=frame" \
      -map 0 -map 1 -map 2 -c:v mpeg4 -c:a:0 aac -b:a:0 56k -c:a:1 ac3 -b:a:1 192k -ar 48000
    folder --report report.jsonl in out
    grep -q '"retries":[1-9]' report.jsonl || echo "(no track was written again: nothing was copied)"
    offsets() {  # the start of each audio track less the video's, in ms
      ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 "$1" |
        awk -F, '$1 == "video" { v = $2 } $1 == "audio" { a[n++] = $2 }
          END { for (i = 0; i < n; i++) printf "%d ", (a[i] - v) * 1000; print "" }'
    }
    read -r -a before < <(offsets in/film.mkv)
    read -r -a after < <(offsets out/film.mkv)
    for track in 0 1; do
      moved=$(( after[track] - before[track] ))
      [ "${moved#-}" -le 25 ] ||
        fail "audio track $track moved ${moved} ms against the video (${before[*]} to ${after[*]})"
    done
    ;;
  replaces_only_its_own)
    # A file at an output's place that the program did not write, or that changed since it did,
    # is never replaced: it fails, saying what to do, and --force replaces it. So a run back
    # from a folder's normalized copies into the folder itself keeps the originals.
    mkdir shortcopy
    generate shortcopy/a.flac -f lavfi -i "$(signal 440)"
    generate shortcopy/b.wav -f lavfi -i "$(signal 550)"
    originals=$(md5sum shortcopy/a.flac shortcopy/b.wav)
    folder shortcopy shortcopy/norm
    expect_status 0
    expect_summary "2 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    touch -d '+1 minute' shortcopy/norm/*
    folder shortcopy/norm shortcopy
    expect_status 1
    expect_summary "0 done, 0 off-target, 0 up to date, 0 skipped, 2 failed; 0 warned, 0 ignored"
    # The line does not suggest --force there.
    for file in a.flac b.wav; do
      expect_line err.txt "failed: shortcopy/norm/$file: its output shortcopy/$file is a file that gainscout-folder did not write, so it is not replaced: INPUT lies inside OUTPUT, where such a file is likely an original and is never replaced, even with --force; give another OUTPUT"
    done
    [ "$(md5sum shortcopy/a.flac shortcopy/b.wav)" = "$originals" ] || fail "an original was replaced"
    # Not even with --force: there the files that it did not write are likely originals.
    folder --force shortcopy/norm shortcopy
    expect_status 1
    expect_line err.txt "failed: shortcopy/norm/a.flac: its output shortcopy/a.flac is a file that gainscout-folder did not write, so it is not replaced: INPUT lies inside OUTPUT, where such a file is likely an original and is never replaced, even with --force; give another OUTPUT"
    [ "$(md5sum shortcopy/a.flac shortcopy/b.wav)" = "$originals" ] || fail "--force replaced an original"

    # An MP3 under a FLAC's name, from 2020, and an output edited since it was written.
    mkdir in out
    generate in/"04 Ballad.flac" -f lavfi -i "$(signal 330)"
    generate in/c.wav -f lavfi -i "$(signal 660)"
    generate out/"04 Ballad.flac" -f lavfi -i "$(signal 880)" -f mp3
    touch -d 2020-05-01 out/"04 Ballad.flac"
    folder in out
    expect_status 1
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 0 ignored"
    echo "my edit" >>out/c.wav
    theirs=$(md5sum out/"04 Ballad.flac" out/c.wav)
    folder in out
    expect_status 1
    expect_summary "0 done, 0 off-target, 0 up to date, 0 skipped, 2 failed; 0 warned, 0 ignored"
    expect_line err.txt "failed: in/04 Ballad.flac: its output out/04 Ballad.flac is a file that gainscout-folder did not write, so it is not replaced: move it away, or give --force to replace it"
    expect_line err.txt "failed: in/c.wav: its output out/c.wav has changed since gainscout-folder wrote it, so it is not replaced: move it away, or give --force to replace it"
    [ "$(md5sum out/"04 Ballad.flac" out/c.wav)" = "$theirs" ] || fail "a file not ours was replaced"
    # A log that is no log of ours is said once, and knows nothing.
    cp out/.gainscout-folder.log log.kept
    echo "my notes" >out/.gainscout-folder.log
    rm out/"04 Ballad.flac"
    folder in out
    expect_status 1
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 0 ignored"
    [ "$(grep -c 'cannot be read' err.txt)" -eq 1 ] || fail "the unreadable log is not said once"
    expect_line err.txt "gainscout-folder: warning: the log of outputs out/.gainscout-folder.log cannot be read (it is not a log of this gainscout-folder), so it is taken as empty: no output there is replaced without --force"
    folder --force in out
    expect_status 0
    expect_summary "2 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_output out/"04 Ballad.flac" audio flac 44100 1
    folder in out
    expect_status 0
    expect_summary "0 done, 0 off-target, 2 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    ;;
  rerun_settings)
    # The log of outputs records the settings that made each output, in every container: a run
    # with other settings writes it again and says so; one with the same passes over it; --force
    # writes everything again. Where the log is gone, an output's own tag tells, where its
    # container takes one; an output with none (a WAV) is then not replaced without --force.
    mkdir in
    generate in/a.mp3 -f lavfi -i "$(signal 440)"
    generate in/b.flac -f lavfi -i "$(signal 330)"
    generate in/c.wav -f lavfi -i "$(signal 550)"
    generate in/d.opus -f lavfi -i "$(signal 660)" -c:a libopus
    folder in out
    expect_status 0
    expect_summary "4 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    tag=$(ffprobe -v error -show_entries format_tags=GAINSCOUT_FOLDER -of csv=p=0 out/a.mp3)
    [ "$tag" = "I=-16 LRA=6 TP=-1 linear" ] || fail "out/a.mp3 records '$tag'"
    folder in out
    expect_status 0
    expect_summary "0 done, 0 off-target, 4 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    [ "$(wc -l <out.txt)" -eq 1 ] || fail "a run with the same settings said more than its summary"
    folder -p ebu-r128 in out
    expect_status 0
    expect_summary "4 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored; 0 not compliant with ebu-r128"
    for file in a.mp3 b.flac c.wav d.opus; do
      expect_line out.txt "redo: in/$file: out/$file was made with I=-16 LRA=6 TP=-1 linear, not I=-23 LRA=6 TP=-1 linear"
      read -r level _ < <(meter_figures "out/$file")
      expect_near "$level" -23
    done
    [ "$(grep -c . out/.gainscout-folder.log)" -eq 9 ] || fail "the log is not a heading and 8 lines"
    folder --force in out
    expect_status 0
    expect_summary "4 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    # The log gone: the tags tell, and the same settings pass over the tagged outputs.
    rm out/.gainscout-folder.log
    folder in out
    expect_status 1
    expect_summary "0 done, 0 off-target, 3 up to date, 0 skipped, 1 failed; 0 warned, 0 ignored"
    expect_line err.txt "failed: in/c.wav: its output out/c.wav is a file that gainscout-folder did not write, so it is not replaced: move it away, or give --force to replace it"
    # Those the tags told are known from then on.
    folder in out
    expect_summary "0 done, 0 off-target, 3 up to date, 0 skipped, 1 failed; 0 warned, 0 ignored"
    [ "$(grep -c . out/.gainscout-folder.log)" -eq 4 ] || fail "the tagged outputs were not logged"
    ;;
  writes_only_where_told)
    # Nothing under the input folder is written, whatever the layout: an output folder that
    # holds the input folder, where an input's output is another input's name, and a link under
    # the output that leads into the input. The file that would be written there fails, named,
    # and the others go on.
    mkdir -p o/s/s
    generate o/s/x.wav -f lavfi -i "$(signal 440)"
    generate o/s/s/x.wav -f lavfi -i "$(signal 550)"
    touch -d '+1 minute' o/s/s/x.wav
    sums=$(md5sum o/s/x.wav o/s/s/x.wav)
    folder o/s o
    expect_status 1
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 0 ignored"
    expect_line err.txt "failed: o/s/s/x.wav: its output o/s/x.wav would be written at $work/o/s/x.wav, inside the input folder (the output folder holds the input folder), so nothing is written for it"
    [ "$(md5sum o/s/x.wav o/s/s/x.wav)" = "$sums" ] || fail "an input under o/s changed"
    expect_output o/x.wav audio pcm_s16le 44100 1
    mkdir -p in/sub out
    generate in/sub/a.wav -f lavfi -i "$(signal 330)"
    generate in/b.wav -f lavfi -i "$(signal 660)"
    ln -s ../in/sub out/sub
    folder in out
    expect_status 1
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 0 ignored"
    expect_line err.txt "failed: in/sub/a.wav: its output out/sub/a.wav would be written at $work/in/sub/a.wav, inside the input folder (the link out/sub leads there), so nothing is written for it"
    expect_files in b.wav sub/a.wav
    expect_output out/b.wav audio pcm_s16le 44100 1
    ;;
  on_target)
    # Every output track lands: lossy outputs at their inputs' bit rates, whose encoders add
    # loudness and peaks of their own, and lossless ones; on target, or where the peak holds it.
    mkdir in
    generate in/wide.mp3 -f lavfi -i "$(wide_noise 11 0.3)" -ar 44100 -c:a libmp3lame -b:a 96k
    generate in/wide-128k.mp3 -f lavfi -i "$(wide_noise 21 0.4)" -ar 44100 -c:a libmp3lame -b:a 128k
    generate in/wide.m4a -f lavfi -i "$(wide_noise 99 0.5)" -c:a aac -b:a 96k
    generate in/wide-64k.m4a -f lavfi -i "$(wide_noise 24 0.7)" -ar 44100 -c:a aac -b:a 64k
    generate in/wide.opus -f lavfi -i "$(wide_noise 11 0.3)" -ar 48000 -c:a libopus -b:a 64k
    generate in/wide.flac -f lavfi -i "$(wide_noise 12 0.3)" -ar 44100
    generate in/speech.mp3 -f lavfi -i "$(signal 300 0.2)" -ar 44100 -c:a libmp3lame -b:a 128k
    generate in/speech.ogg -f lavfi -i "$(signal 500 0.2)" -ar 48000 -c:a libvorbis
    generate in/speech.wav -f lavfi -i "$(signal 440 0.2)" -ar 48000
    folder -j 4 in out
    expect_status 0
    for file in in/*; do expect_landed "out/${file#in/}"; done
    ;;
  input_changes)
    # Inputs that go away, are cut short or are replaced by another file between their
    # measurement and the end of their second pass (an ffmpeg in front of the real one does it
    # as the second pass starts): each fails with a line that says so, nothing is written under
    # its name and no partial file stays; the file left alone is done. A new run takes them.
    mkdir in bin
    for name in gone cut swapped kept; do generate "in/$name.wav" -f lavfi -i "$(signal 440)"; done
    generate other.wav -f lavfi -i "$(signal 880 0.2)"
    real=$(command -v ffmpeg)
    cat >bin/ffmpeg <<WRAPPER
#!/usr/bin/env bash
# The second pass names a partial output; its input is the victim.
input= partial=
for word; do
  [ "\$previous" != -i ] || input=\$word
  case \$word in *.partial.*) partial=1 ;; esac
  previous=\$word
done
if [ -n "\$partial" ]; then
  case \$input in
    in/gone.wav) rm -f in/gone.wav ;;
    in/cut.wav) truncate -s 50000 in/cut.wav ;;
    in/swapped.wav) cp other.wav in/.next.wav && mv in/.next.wav in/swapped.wav ;;
  esac
fi
exec "$real" "\$@"
WRAPPER
    chmod +x bin/ffmpeg
    status=0
    PATH="$work/bin:$PATH" "$program" -j 4 in out >out.txt 2>err.txt || status=$?
    cat out.txt err.txt
    expect_status 1
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 3 failed; 0 warned, 0 ignored"
    for name in gone cut swapped; do
      verb=changed
      [ "$name" != gone ] || verb="went away"
      expect_line err.txt "failed: in/$name.wav: the input $verb while it was being normalized, so nothing is written; a new run takes it as it is then"
    done
    expect_files out kept.wav
    folder in out
    expect_status 0
    expect_summary "2 done, 0 off-target, 1 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_files out cut.wav kept.wav swapped.wav
    ;;
  closed_streams)
    # Started with standard output, standard error or both closed: the report file, the first
    # file the program opens, must not take the free descriptor 1 or 2 and get the lines meant
    # for people mixed into it, nor may a pipe to an ffmpeg; every file is still done.
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)"
    generate in/b.flac -f lavfi -i "$(signal 550)"
    remember_inputs
    for closing in '>&-' '2>&-' '>&- 2>&-' '<&- >&- 2>&-'; do
      rm -rf out report.jsonl
      status=0
      eval '"$program" -j 2 --report report.jsonl in out' "$closing" || status=$?
      echo "--- gainscout-folder with $closing: status $status"
      check_inputs
      expect_status 0
      expect_files out a.wav b.flac
      python3 - report.jsonl <<'PY' || fail "with $closing the report is not two JSON lines"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
entries = [json.loads(line) for line in lines]
assert sorted(entry["input"] for entry in entries) == ["in/a.wav", "in/b.flac"], lines
assert all(entry["result"] == "done" for entry in entries), lines
PY
    done
    ;;
  lossless_exact)
    # A lossless linear output lands where its gain puts it, whatever its length and however
    # many channels it has, so it is not measured again: two ffmpeg runs a file. The meter's
    # figures of each output agree with the done line, and with I -16 to 0.1 LU.
    mkdir in
    generate in/half.wav -f lavfi -i "$(signal 440 0.1)" -t 0.5 -ar 44100
    generate in/short.flac -f lavfi -i "$(signal 550 0.1)" -t 2.5 -ar 48000
    generate in/surround.flac -f lavfi -i "$(signal 330 0.1)" -af "aformat=channel_layouts=5.1" \
      -ar 48000
    generate in/cinema.wav -f lavfi -i "$(signal 220 0.1)" -af "aformat=channel_layouts=7.1" \
      -ar 48000
    generate in/alac.m4a -f lavfi -i "$(signal 660 0.1)" -ar 44100 -c:a alac
    mkdir counted
    printf '#!/usr/bin/env bash\necho run >>%q\nexec %q "$@"\n' "$work/counted/runs" \
      "$(command -v ffmpeg)" >counted/ffmpeg
    chmod +x counted/ffmpeg
    PATH="$work/counted:$PATH" folder --report report.jsonl in out
    expect_status 0
    expect_summary "5 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    # One listing of the filters and one of the muxers, then two runs a file.
    [ "$(wc -l <counted/runs)" -eq 12 ] || fail "$(wc -l <counted/runs) ffmpeg runs for 5 files"
    for file in half.wav short.flac surround.flac cinema.wav alac.m4a; do
      read -r level peak < <(meter_figures "out/$file")
      echo "out/$file: I $level LUFS, TP $peak dBTP"
      expect_numbers "the meter's figures of out/$file" "$level" "$peak"
      awk -v i="$level" 'BEGIN { exit !(i >= -16.1 && i <= -15.9) }' ||
        fail "out/$file measures I $level LUFS"
      # The predicted peak comes from the input's in tenths: its last digit may be one off.
      shown=$(sed -n "s|^done: in/$file -> out/$file (I $level LUFS, TP \(-[0-9.]*\) dBTP)\$|\1|p" out.txt)
      expect_numbers "the TP on the line of $file" "$shown"
      awk -v a="$shown" -v b="$peak" 'BEGIN { d = a - b; exit !(a != "" && d < 0.15 && d > -0.15) }' ||
        fail "the line of $file does not give the meter's figures"
    done
    python3 - report.jsonl <<'PY' || fail "the report does not say how the outputs landed"
import json, sys
for entry in map(json.loads, open(sys.argv[1])):
    track = entry["tracks"][0]
    assert entry["result"] == "done" and track["mode"] == "linear", entry
    assert not track["measured"] and track["landing"] == "on-target", entry
    assert abs(track["input_i"] + track["gain_db"] - track["output_i"]) < 0.001, entry
    assert abs(track["input_tp"] + track["gain_db"] - track["output_tp"]) < 0.001, entry
PY
    ;;
  damaged_input)
    # An MP3 with stretches of garbage: ffmpeg's decoding errors reach the file's warning, with
    # their count and the first of them, and the file is done from what could be decoded.
    mkdir in
    generate in/x.mp3 -f lavfi -i "$(signal 440),apad=whole_dur=20" -b:a 128k
    python3 - in/x.mp3 <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for offset in range(100000, 140000, 997):
    data[offset:offset + 40] = b"\xff" * 40
open(sys.argv[1], "wb").write(data)
PY
    remember_inputs
    folder in out
    expect_status 0
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 1 warned, 0 ignored"
    grep -qE '^gainscout-folder: warning: in/x\.mp3: ffmpeg reported [0-9]+ decoding errors; the measurement covers what it could decode: "\[mp3float @ [^]]*\] ' \
      err.txt || fail "no warning about the decoding errors"
    expect_done "in/x.mp3 -> out/x.mp3"
    # A stray file under a media name holds no media at all: ignored, with its line, so that
    # it does not fail every run. A file that begins as media and is damaged after fails.
    mkdir stray
    printf 'my notes on the album\n' >stray/notes.mp3
    printf 'fLaC\x00\x00\x00\x22 the rest is gone' >stray/cut.flac
    generate stray/song.wav -f lavfi -i "$(signal 330)"
    folder stray stray-out
    expect_status 1
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 1 ignored"
    grep -q '^ignored: stray/notes.mp3: it holds no media that ffmpeg can read (' out.txt ||
      fail "the stray file is not said to be ignored"
    grep -q '^failed: stray/cut.flac: ' err.txt || fail "the damaged FLAC did not fail"
    ;;
  unmakeable_outputs)
    # Outputs that cannot be made: a file where an output's folder must go, and a folder with an
    # output's name. Each such file fails with the system's reason, and the others go on; no
    # partial file is left.
    mkdir -p in/sub in/other
    generate in/sub/a.wav -f lavfi -i "$(signal 440)"
    generate in/b.wav -f lavfi -i "$(signal 330)"
    generate in/other/c.wav -f lavfi -i "$(signal 550)"
    mkdir -p out/b.wav
    printf 'in the way\n' >out/sub
    folder in out
    expect_status 1
    expect_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 2 failed; 0 warned, 0 ignored"
    grep -q '^failed: in/sub/a.wav: cannot make the folder out/sub: ' err.txt ||
      fail "a.wav's failure does not name its folder"
    expect_line err.txt "failed: in/b.wav: cannot rename the finished file to out/b.wav: Is a directory (os error 21)"
    expect_done "in/other/c.wav -> out/other/c.wav"
    [ -z "$(find out -name '*.partial.*')" ] || fail "a partial file is left"
    [ -d out/b.wav ] && [ -f out/sub ] || fail "what was in the way was changed"
    ;;
  two_runs)
    # Two runs at once on one output: each file is written by one of them, whole, and the other
    # passes over it, saying which; neither removes or renames what the other writes, and
    # nothing of theirs is left.
    mkdir in
    for n in 1 2 3 4; do generate "in/$n.wav" -f lavfi -i "$(signal $((300 + n * 100)))"; done
    remember_inputs
    # shellcheck disable=SC2016 # the fake's own code
    fake_second_pass 'exec "$ffmpeg" -re "$@"'
    PATH="$work/fake:$PATH" "$program" -j 2 in out >first.txt 2>&1 &
    first=$!
    wait_for_second_passes 2
    status=0
    PATH="$work/fake:$PATH" "$program" -j 2 in out >second.txt 2>&1 || status=$?
    first_status=0
    wait "$first" || first_status=$?
    cat first.txt second.txt
    check_inputs
    [ "$first_status" -eq 0 ] && [ "$status" -eq 0 ] ||
      fail "the runs ended with $first_status and $status"
    done_count=$(cat first.txt second.txt | grep -c '^done: ' || true)
    [ "$done_count" -eq 4 ] || fail "$done_count files done by the two runs, expected 4"
    grep -q '^skipped: in/[12].wav: another run is writing out/[12].wav$' second.txt ||
      fail "the second run does not say which files the first one writes"
    expect_files out 1.wav 2.wav 3.wav 4.wav
    for n in 1 2 3 4; do
      duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "out/$n.wav")
      expect_numbers "the duration of out/$n.wav" "$duration"
      awk -v d="$duration" 'BEGIN { exit !(d >= 4.9) }' || fail "out/$n.wav is cut short"
    done
    ;;
  killed)
    # The program killed outright (SIGKILL) while second passes run: no file under an output's
    # name is incomplete, no ffmpeg of it is left running a few seconds later (each dies on its
    # standard error, a pipe whose reader is gone), and the next run replaces the partial files
    # and completes the folder.
    mkdir in
    for n in 1 2 3 4; do generate "in/$n.wav" -f lavfi -i "$(signal $((300 + n * 100)))"; done
    # shellcheck disable=SC2016 # the fake's own code
    fake_second_pass 'exec "$ffmpeg" -re "$@"'
    PATH="$work/fake:$PATH" "$program" -j 2 in out >out.txt 2>err.txt &
    pid=$!
    wait_for_second_passes 2
    [ -n "$(running_ffmpegs)" ] || fail "no ffmpeg of the program is running"
    kill -KILL "$pid"
    wait "$pid" || true
    # Each has some seconds of its media left to write at its pace: one that has not ended
    # within 3 s lives on without the program.
    for _ in $(seq 30); do
      left=$(running_ffmpegs)
      [ -n "$left" ] || break
      sleep 0.1
    done
    [ -z "$left" ] || fail "an ffmpeg is still running 3 s after the program was killed: $left"
    while IFS= read -r -d '' file; do
      duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
      expect_numbers "the duration of $file" "$duration"
      awk -v d="$duration" 'BEGIN { exit !(d >= 4.9) }' || fail "$file is cut short: $duration s"
    done < <(find out -type f -not -name '.*' -print0)
    [ -n "$(find out -name '.*.partial.wav')" ] || echo "(no partial file was left)"
    # Nor one that writes nothing on its standard error, which the closed pipe cannot stop: the
    # system ends it with the program.
    rm -rf out
    mkdir quiet
    generate quiet/long.wav -f lavfi -i "sine=frequency=440:duration=60"
    # shellcheck disable=SC2016 # the fake's own code
    fake_second_pass 'exec "$ffmpeg" -re "$@" 2>/dev/null'
    PATH="$work/fake:$PATH" "$program" quiet out >out.txt 2>err.txt &
    pid=$!
    wait_for_second_passes 1
    [ -n "$(running_ffmpegs)" ] || fail "no quiet ffmpeg of the program is running"
    kill -KILL "$pid"
    wait "$pid" || true
    for _ in $(seq 10); do
      left=$(running_ffmpegs)
      [ -n "$left" ] || break
      sleep 0.1
    done
    [ -z "$left" ] || fail "a quiet ffmpeg is still running 1 s after the program was killed: $left"
    # What is left of an input that is gone since is removed too, and what another run holds
    # is not.
    mkdir -p out/gone
    : >out/gone/.old.partial.wav
    : >out/gone/.old.partial-2.wav
    : >out/gone/.old.wav.lock
    folder -j 4 in out
    expect_status 0
    expect_summary "4 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    [ -z "$(find out -name '*.partial*' -o -name '*.lock')" ] ||
      fail "a partial or lock file is left: $(find out -name '*.partial*' -o -name '*.lock')"
    expect_files out 1.wav 2.wav 3.wav 4.wav
    ;;
  full_disk)
    # The output on a small file system that fills up: the file that does not fit fails with a
    # line that names it and the system's words for a full disk, its partial file is removed, the
    # files that fit are done, the status is 1; once space is freed, a second run completes the
    # folder. Mounting needs root: elsewhere the case is skipped.
    mkdir in small
    generate in/a.wav -f lavfi -i "$(signal 440)"
    generate in/b.wav -f lavfi -i "$(signal 330)"
    generate in/big.wav -f lavfi -i "sine=frequency=550:duration=20,volume='0.5*(0.6+0.4*sin(t*2))':eval=frame"
    if ! mount -t tmpfs -o size=3m tmpfs small 2>mount.err; then
      echo "SKIPPED: no tmpfs can be mounted here: $(cat mount.err)" >&2
      exit 77
    fi
    trap 'umount "$work/small" 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
    head -c 1200000 /dev/zero >small/filler
    folder -j 1 in small/out
    expect_status 1
    expect_summary "2 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 0 ignored"
    grep -q '^failed: in/big.wav: the second pass (ffmpeg) ended with status ' err.txt ||
      fail "big.wav is not reported as failed"
    grep -q 'No space left on device' err.txt || fail "the line does not say that the disk is full"
    [ -z "$(find small -name '*.partial.*')" ] || fail "a partial file is left"
    expect_files small/out a.wav b.wav
    rm small/filler
    folder -j 1 in small/out
    expect_status 0
    expect_summary "1 done, 0 off-target, 2 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_files small/out a.wav b.wav big.wav
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "passed"
