#!/usr/bin/env bash
# End-to-end checks of gainscout-folder with the real gainscout and Debian's ffmpeg (and the
# Linux build of ffmpeg 7.1 where a case says so): folders of generated media are normalized as a
# user does it, and the outputs are checked with ffprobe and ffmpeg's ebur128 filter.
#
# run_case.sh CASE GAINSCOUT_FOLDER GAINSCOUT
# Exit status 0: passed, 77: skipped (said why), anything else: failed. With KEEP_WORK set, the
# case's files stay in its directory under TMPDIR.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../support/e2e_common.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/e2e_common.sh"

case_name=$1
script=$(realpath "$2")
gainscout=$(realpath "$3")
fetch="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/fetch-ffmpeg.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-folder.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cd "$work"
exec </dev/null
export LC_ALL=C.UTF-8

# gainscout is found on the PATH, as when it is installed; so are ffmpeg and ffprobe.
mkdir bin
ln -s "$gainscout" bin/gainscout
export PATH="$work/bin:$PATH"

# Runs the script; its standard output, standard error and status are kept in out.txt, err.txt
# and $status, and shown. folder ARGS...
folder() {
  status=0
  "$script" "$@" >out.txt 2>err.txt || status=$?
  echo "--- gainscout-folder $*: status $status"
  cat out.txt err.txt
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

# A line that the script must have written, exactly. expect_line FILE LINE
expect_line() {
  grep -qxF -- "$2" "$1" || fail "no line '$2' in $1"
}

# Every file under a folder, NUL-separated relative paths, sorted.
files_under() {
  (cd -- "$1" && find . -type f -printf '%P\0' | sort -z)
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
signal() {
  printf "sine=frequency=%s:duration=5,volume='%s*(0.6+0.4*sin(t*2))':eval=frame" "$1" "${2:-0.5}"
}

# The mixed folder: media of several kinds in nested folders, one file that is no media under a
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
  # ffmpeg picks the stereo track marked default, not the first: stream 0:2, at 22050 Hz. The
  # first track is 12 dB quieter, so that its options on the other track would be far off.
  generate "$in/film.mkv" -f lavfi -i "testsrc=size=160x120:rate=10:duration=5" \
    -f lavfi -i "$(signal 330 0.125)" -f lavfi -i "$(signal 550),aformat=channel_layouts=stereo" \
    -map 0 -map 1 -map 2 -c:v mpeg4 -c:a flac -ar:a:0 44100 -ar:a:1 22050 \
    -disposition:a:0 0 -disposition:a:1 default
  # A steady tone: loudnorm normalizes it dynamically, at 192 kHz unless told the rate.
  generate "$in/tone.wav" -f lavfi -i "sine=frequency=440:duration=4" -ar 22050
  generate "$in/hi-res.wav" -f lavfi -i "$(signal 660)" -ar 96000 -c:a pcm_s24le
  generate "$in/-dash.WAV" -f lavfi -i "$(signal 770)" -ar 16000
  generate "$in/new"$'\n'"line.ogg" -f lavfi -i "$(signal 880)" -ar 48000
  printf 'this is not audio\n' >"$in/x.wav"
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
  expect_output "$out/film.mkv" video,audio flac 22050 2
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
# fake_second_pass CODE
fake_second_pass() {
  mkdir -p fake
  {
    printf '#!/usr/bin/env bash\n'
    printf 'case " $* " in *" loudnorm=linear=true:"*) ;; *) exec %q "$@" ;; esac\n' \
      "$(command -v ffmpeg)"
    printf 'ffmpeg=%q\n%s\n' "$(command -v ffmpeg)" "$1"
  } >fake/ffmpeg
  chmod +x fake/ffmpeg
}

case $case_name in
  mixed_folder)
    make_mixed_folder in
    folder -j 4 in out
    expect_status 1
    expect_summary "9 done, 0 skipped, 0 left alone, 1 failed; 2 warned, 1 ignored"
    check_mixed_outputs out
    # The file that gainscout cannot read is named, with gainscout's message but not its hint to
    # run it under a debugger.
    expect_line err.txt "failed: in/x.wav: gainscout ended with status 101"
    expect_line err.txt "note: the input in/x.wav is not media that ffmpeg can read: check that it is an audio or video file, and whole (ffmpeg: Invalid data found when processing input)"
    ! grep -q 'note: for a stack trace' err.txt || fail "gainscout's debugger hint is shown"
    # gainscout's warnings as it writes them, and a line for each file done.
    expect_line err.txt "gainscout: warning: in/tone.wav: loudnorm will normalize dynamically whatever the targets: it takes a measured loudness range of 0.00 for not measured (a steady tone or near-silence)"
    grep -q '^gainscout: warning: in/film.mkv: the input has 2 audio streams and loudnorm measured stream 0:2 only: ' \
      err.txt || fail "no warning about the film's two audio tracks"
    expect_line out.txt "done: in/sub folder/sóng – ünï 🎵.flac -> out/sub folder/sóng – ünï 🎵.flac"
    expect_line out.txt 'done: "in/new\nline.ogg" -> "out/new\nline.ogg"'
    expect_line out.txt "done: in/-dash.WAV -> out/-dash.WAV"

    # Done files are skipped; the failed one is tried again and fails again.
    stat -c '%n %Y.%y' out/* >times.before
    folder in out
    expect_status 1
    expect_summary "0 done, 9 skipped, 0 left alone, 1 failed; 0 warned, 1 ignored"
    expect_line err.txt "failed: in/x.wav: gainscout ended with status 101"
    stat -c '%n %Y.%y' out/* >times.after
    cmp -s times.before times.after || fail "a skipped output was written again"

    # An output older than its input is done again, and a missing output is made.
    touch -d '-1 minute' out/a.mp3
    rm "out/sub folder/deeper/clip.mp4"
    folder in out
    expect_status 1
    expect_summary "2 done, 7 skipped, 0 left alone, 1 failed; 0 warned, 1 ignored"
    expect_line out.txt "done: in/a.mp3 -> out/a.mp3"
    expect_line out.txt "done: in/sub folder/deeper/clip.mp4 -> out/sub folder/deeper/clip.mp4"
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
  linear_only)
    # The steady tone would be normalized dynamically: --linear-only leaves it alone, names it,
    # and writes nothing for it; that is no failure.
    mkdir in
    generate in/tone.wav -f lavfi -i "sine=frequency=440:duration=4" -ar 22050
    generate in/speech.wav -f lavfi -i "$(signal 330)" -ar 44100
    folder --linear-only in out
    expect_status 0
    expect_summary "1 done, 0 skipped, 1 left alone, 0 failed; 1 warned, 0 ignored"
    expect_line out.txt "left alone: in/tone.wav: loudnorm would normalize it dynamically (--linear-only)"
    expect_line err.txt "gainscout: warning: in/tone.wav: loudnorm will normalize dynamically whatever the targets: it takes a measured loudness range of 0.00 for not measured (a steady tone or near-silence)"
    expect_files out speech.wav
    # A left-alone file is not done: without --linear-only it is, at its own rate.
    folder in out
    expect_status 0
    expect_summary "1 done, 1 skipped, 0 left alone, 0 failed; 1 warned, 0 ignored"
    expect_output out/tone.wav audio pcm_s16le 22050 1
    ;;
  refused_files)
    # Files that cannot be normalized, each named with the reason, and nothing written for them;
    # the others go on.
    mkdir -p in
    generate in/silence.wav -f lavfi -i "anullsrc=r=44100:cl=mono" -t 4
    generate in/picture.mkv -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" -c:v mpeg4
    : >in/empty.mp3
    # A name that holds the words of the warnings that refuse a file must not pass for them when
    # another warning names it (two audio tracks).
    words="loudnorm will normalize dynamically: the second pass will fail"
    generate "in/$words.mkv" -f lavfi -i "$(signal 440)" -f lavfi -i "$(signal 330)" \
      -map 0 -map 1 -c:a flac
    folder --linear-only in out
    expect_status 1
    expect_summary "1 done, 0 skipped, 0 left alone, 3 failed; 1 warned, 0 ignored"
    expect_line err.txt "gainscout: warning: in/silence.wav: the second pass will fail: the input has no measurable loudness (measured_I=-inf: silent, below -70 LUFS or shorter than 0.4 s)"
    expect_line err.txt "failed: in/silence.wav: gainscout says that the second pass will fail"
    expect_line err.txt "failed: in/picture.mkv: gainscout ended with status 101"
    expect_line err.txt "note: the input in/picture.mkv has no audio stream to measure (it has 1 video stream)"
    expect_line err.txt "failed: in/empty.mp3: gainscout ended with status 101"
    expect_files out "$words.mkv"
    ;;
  empty_folders)
    # Nothing to do is no failure, whatever the folder holds.
    mkdir -p empty
    folder empty out
    expect_status 0
    expect_summary "0 done, 0 skipped, 0 left alone, 0 failed; 0 warned, 0 ignored"
    [ -d out ] || fail "the output folder was not made"
    [ -z "$(ls -A out)" ] || fail "the output folder is not empty"
    [ ! -s err.txt ] || fail "standard error is not empty"
    mkdir -p "other/sub/*" other/more
    printf 'x\n' >other/readme.txt
    printf 'x\n' >"other/sub/*/*.wav.txt"
    folder other "new folder/out"
    expect_status 0
    expect_summary "0 done, 0 skipped, 0 left alone, 0 failed; 0 warned, 2 ignored"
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
    expect_summary "2 done, 0 skipped, 0 left alone, 0 failed; 0 warned, 0 ignored"
    folder music/ ./music/normalized/
    expect_status 0
    expect_summary "0 done, 2 skipped, 0 left alone, 0 failed; 0 warned, 0 ignored"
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
    expect_summary "1 done, 0 skipped, 0 left alone, 1 failed; 0 warned, 0 ignored"
    expect_line err.txt "failed: in/b.wav: the second pass (ffmpeg) ended with status 1"
    expect_line err.txt "    disk full (said the fake)"
    [ -z "$(find out -name '*partial*')" ] || fail "a partial file is left"
    expect_files out a.wav
    # The next run does it.
    folder in out
    expect_status 0
    expect_summary "1 done, 1 skipped, 0 left alone, 0 failed; 0 warned, 0 ignored"
    expect_output out/b.wav audio pcm_s16le 44100 1
    ;;
  interrupted_run)
    # A run ended while the second pass writes (slowed to the media's own pace) leaves no file
    # under the output's name and no partial file; the next run does it whole.
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)"
    # shellcheck disable=SC2016 # the fake's own code
    fake_second_pass 'touch "'"$work"'/writing"; exec "$ffmpeg" -re "$@"'
    status=0
    PATH="$work/fake:$PATH" "$script" in out >out.txt 2>err.txt &
    pid=$!
    for _ in $(seq 100); do
      [ ! -e writing ] || break
      sleep 0.1
    done
    [ -e writing ] || fail "the second pass did not start"
    sleep 1
    [ -n "$(find out -name '.a.partial.wav')" ] || fail "no partial file while the pass runs"
    kill -TERM "$pid"
    wait "$pid" || status=$?
    cat out.txt err.txt
    expect_status 143
    expect_line err.txt "gainscout-folder: interrupted"
    [ -z "$(find out -type f)" ] || fail "files are left: $(find out -type f)"
    folder in out
    expect_status 0
    expect_summary "1 done, 0 skipped, 0 left alone, 0 failed; 0 warned, 0 ignored"
    expect_output out/a.wav audio pcm_s16le 44100 1
    ;;
  stream_mismatch)
    # gainscout names the stream it measured; when ffmpeg would now pick another (here a fake
    # gainscout says 0:1 of a file whose only audio stream is 0:0), nothing is written.
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)"
    cat >bin/fake-gainscout <<EOF
#!/usr/bin/env bash
$(printf '%q' "$gainscout") "\$@" || exit
echo "gainscout: warning: \$2: the input has 2 audio streams and loudnorm measured stream 0:1 only: apply the option string to that stream alone (-map 0:v? -map 0:1)" >&2
EOF
    chmod +x bin/fake-gainscout
    ln -sf fake-gainscout bin/gainscout
    folder in out
    expect_status 1
    expect_summary "0 done, 0 skipped, 0 left alone, 1 failed; 0 warned, 0 ignored"
    expect_line err.txt "failed: in/a.wav: gainscout measured stream 0:1, but ffmpeg picks 0:0"
    expect_files out
    ;;
  ffmpeg_7_1)
    # With ffmpeg and ffprobe 7.1 first on the PATH (gainscout runs that ffmpeg too): its stream
    # mapping is read as well, and the film's default track is measured and written.
    program=$(bash "$fetch" --cached-only linux) || {
      echo "SKIPPED: ffmpeg 7.1 for Linux is not at hand (see above)" >&2
      exit 77
    }
    package=$(dirname "$program")
    mkdir ffmpeg-7.1
    for tool in ffmpeg ffprobe; do
      printf '#!/bin/sh\nLD_LIBRARY_PATH="%s" exec "%s" "$@"\n' "$package" "$package/$tool" \
        >"ffmpeg-7.1/$tool"
      chmod +x "ffmpeg-7.1/$tool"
    done
    mkdir -p in/sub
    generate in/a.wav -f lavfi -i "$(signal 440)" -ar 44100
    generate "in/sub/film 7.1.mp4" -f lavfi -i "testsrc=size=160x120:rate=10:duration=5" \
      -f lavfi -i "$(signal 330 0.125)" -f lavfi -i "$(signal 550),aformat=channel_layouts=stereo" \
      -map 0 -map 1 -map 2 -c:v mpeg4 -c:a aac -ar:a:0 44100 -ar:a:1 24000 \
      -disposition:a:0 0 -disposition:a:1 default
    PATH="$work/ffmpeg-7.1:$PATH" folder in out
    expect_status 0
    expect_summary "2 done, 0 skipped, 0 left alone, 0 failed; 1 warned, 0 ignored"
    grep -q "^gainscout: warning: in/sub/film 7.1.mp4: the input has 2 audio streams and loudnorm measured stream 0:2 (und) only: " \
      err.txt || fail "no warning about the film's two audio tracks"
    expect_output out/a.wav audio pcm_s16le 44100 1
    expect_output "out/sub/film 7.1.mp4" video,audio aac 24000 2
    ;;
  command_line)
    # Each command line with the status and the first line of standard error that it must give,
    # and whether the usage follows; the programs are there and in/ holds one file.
    mkdir in
    generate in/a.wav -f lavfi -i "$(signal 440)"
    printf 'x\n' >a-file
    while IFS='|' read -r expected usage message arguments; do
      eval "words=($arguments)"
      folder "${words[@]}"
      expect_status "$expected"
      [ "$(sed -n 1p err.txt)" = "$message" ] || fail "the first line is not: $message"
      if [ "$usage" = usage ]; then
        expect_line err.txt "usage: gainscout-folder [-j N] [--linear-only] INPUT_FOLDER OUTPUT_FOLDER"
      fi
      if [ "$expected" -eq 2 ] && [ -e out ]; then
        fail "a run that cannot start made the output folder"
      fi
      rm -rf out
    done <<'END'
2|usage|gainscout-folder: error: give an input folder and an output folder (got 0 names)|
2|usage|gainscout-folder: error: give an input folder and an output folder (got 1 names)|in
2|usage|gainscout-folder: error: give an input folder and an output folder (got 3 names)|in out more
2|usage|gainscout-folder: error: unknown option --job|--job 2 in out
2|usage|gainscout-folder: error: unknown option -x|-x in out
2|usage|gainscout-folder: error: -j takes a number of files|in out -j
2|usage|gainscout-folder: error: -j takes a number of files from 1 to 9999, not 0|-j 0 in out
2|usage|gainscout-folder: error: -j takes a number of files from 1 to 9999, not four|--jobs four in out
2|usage|gainscout-folder: error: -j takes a number of files from 1 to 9999, not -1|-j=-1 in out
2|usage|gainscout-folder: error: -j takes a number of files from 1 to 9999, not 10000|-j10000 in out
2||gainscout-folder: error: the input folder missing is not a folder|missing out
2||gainscout-folder: error: the input folder a-file is not a folder|a-file out
2||gainscout-folder: error: the output folder is the input folder: the outputs would replace the inputs|in ./in/
2||gainscout-folder: error: the output folder is the input folder: the outputs would replace the inputs|in in/sub/..
0|||-j 2 in out
0|||in out --linear-only -j3
0|||--jobs=1 in out
END
    # The help, on standard output, with status 0, whatever else the command line holds.
    folder --linear-only --help nonsense
    expect_status 0
    expect_line out.txt "usage: gainscout-folder [-j N] [--linear-only] INPUT_FOLDER OUTPUT_FOLDER"
    grep -q '^    wav flac mp3 ' out.txt || fail "the help lists no media extensions"
    # Folders that begin with a dash, after "--".
    mv -- in -in
    folder -- -in -out
    expect_status 0
    expect_summary "1 done, 0 skipped, 0 left alone, 0 failed; 0 warned, 0 ignored"
    expect_files -out a.wav
    # A program missing from the PATH: nothing is tried.
    rm -r -- -out
    mkdir nothing
    ln -s "$(command -v ffmpeg)" nothing/ffmpeg
    ln -s "$gainscout" nothing/gainscout
    status=0
    PATH="$work/nothing" "$BASH" "$script" -- -in -out >out.txt 2>err.txt || status=$?
    cat out.txt err.txt
    expect_status 2
    expect_line err.txt "gainscout-folder: error: ffprobe is not on the PATH"
    [ ! -e -out ] || fail "a run that cannot start made the output folder"
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "passed"
