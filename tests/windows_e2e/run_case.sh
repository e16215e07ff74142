#!/usr/bin/env bash
# End-to-end checks of gainscout.exe under wine, with ffmpeg 4.1 (one static ffmpeg.exe) and
# ffmpeg 7.1 (an ffmpeg.exe with its DLLs beside it) found on the Windows PATH, as a Windows
# user has them; the folder cases run gainscout-folder.exe under wine with them.
# ffmpeg for Linux makes the samples, runs the second pass where the case does not run it under
# wine, and measures the loudness of the result with its ebur128 filter.
#
# run_case.sh CASE GAINSCOUT_EXE WINE FETCH_SCRIPT (absolute paths)
# Exit status 0: passed, 77: skipped (said why), anything else: failed. With KEEP_WORK set, the
# case's files and logs stay in its directory under TMPDIR.
set -uo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/e2e_common.sh"

case_name=$1
gainscout=$2
wine=$3
fetch=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-windows-e2e.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cd "$work" || exit 1
exec </dev/null

export WINEDEBUG=-all
# wine makes the Windows command line from its own argument words in the locale's character
# set; in UTF-8 every name survives.
export LC_ALL=C.UTF-8
# Without a display, the first Windows program that asks for the desktop (ffmpeg does, through
# user32) makes wine start explorer.exe /desktop, which is handed that program's standard
# handles and lives as long as a program uses the desktop: gainscout.exe does, so the pipes it
# reads never end. Windows has its desktop before any program runs and nothing of the kind
# happens there. With explorer off, wine goes on without a desktop, which none of this needs.
export WINEDLLOVERRIDES="explorer.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

# The directories of ffmpeg 4.1 and ffmpeg 7.1, fetched before the tests by scripts/test-windows.sh.
find_windows_ffmpeg "$fetch"
ffmpeg_4_1=$windows_ffmpeg_4_1
ffmpeg_7_1=$windows_ffmpeg_7_1

# Runs gainscout.exe with that ffmpeg's directory first on the Windows PATH.
# with_ffmpeg DIRECTORY COMMAND...
with_ffmpeg() {
  local directory=$1
  shift
  WINEPATH="$(windows_path "$directory")" "$@"
}

# What gainscout prints for Debian's ffmpeg: that ffmpeg's own report over the same file with
# the same targets, written as the option string. expected_options FILE I LRA TP
expected_options() {
  local report
  report=$(ffmpeg -nostdin -hide_banner -i "$1" -vn \
    -af "loudnorm=I=$2:LRA=$3:tp=$4:print_format=json" -f null - 2>&1 | tail -n 12)
  value() { sed -n "s/^[[:space:]]*\"$1\" : \"\([^\"]*\)\".*/\1/p" <<<"$report"; }
  printf -- '-af loudnorm=linear=true:I=%s:LRA=%s:TP=%s:measured_I=%s:measured_TP=%s:measured_LRA=%s:measured_thresh=%s:offset=%s:print_format=summary' \
    "$2" "$3" "$4" "$(value input_i)" "$(value input_tp)" "$(value input_lra)" \
    "$(value input_thresh)" "$(value target_offset)"
}

# The first pass with gainscout.exe and a Windows ffmpeg, checked against Debian's ffmpeg, then
# the second pass with its options on Linux. The targets are given as gainscout writes them.
# normalize FFMPEG_DIRECTORY FILE I LRA TP [GAINSCOUT-OPTIONS...]
normalize() {
  local directory=$1 input=$2 i=$3 lra=$4 tp=$5
  shift 5
  local options expected status=0
  options=$(with_ffmpeg "$directory" "$wine" "$gainscout" "$@" "$input" 2>warnings.txt) ||
    status=$?
  cat warnings.txt
  [ "$status" -eq 0 ] || fail "gainscout.exe ended with status $status"
  echo "options: $options"
  [[ $options =~ ^-af\ loudnorm=linear=true:I=[^:]+:LRA=[^:]+:TP=[^:]+:measured_I=-?[0-9.]+:measured_TP=-?[0-9.]+:measured_LRA=[0-9.]+:measured_thresh=-?[0-9.]+:offset=-?[0-9.]+:print_format=summary$ ]] ||
    fail "unexpected option string: $options"
  expected=$(expected_options "$input" "$i" "$lra" "$tp")
  [ "$options" = "$expected" ] || fail "Debian's ffmpeg leads to: $expected"
  rm -f normalized.mkv
  # Split into its two words here as the shell's command substitution splits it.
  ffmpeg -nostdin -i "$input" -c:v copy -c:a libopus $options normalized.mkv 2>second-pass.log ||
    { cat second-pass.log >&2; fail "second pass failed"; }
  linear_mode second-pass.log
  [ ! -s warnings.txt ] || fail "gainscout.exe warned about a second pass that is linear"
  expect_near "$(integrated_loudness normalized.mkv)" "$i"
}

# loudnorm falls back to dynamic mode when the measured values do not allow a linear gain; the
# options are made so that they do. linear_mode LOG
linear_mode() {
  grep -q 'Normalization Type: *Linear' "$1" || { cat "$1" >&2; fail "the second pass was not linear"; }
}

# The help text's example for the Windows command interpreter, exactly as gainscout.exe prints
# it, with the quotes around it taken off.
cmd_example() {
  local line
  line=$("$wine" "$gainscout" --help | grep -A1 '^Windows CMD:$' | tail -n 1)
  line=${line#"    '"}
  line=${line%"'"}
  [[ $line == "for /f "* ]] || fail "no Windows CMD example in the help text: $line"
  printf '%s' "$line"
}

# A short clip with video and audio, the help text's input.mov.
generate_movie() {
  generate input.mov -f lavfi -i "testsrc=size=160x120:rate=10:duration=8" \
    -f lavfi -i "sine=frequency=440:duration=8" -af volume=-20dB -c:v mpeg4 -c:a aac -shortest
}

# The help text's normalized.mkv: the video copied, the audio Opus at -16 LUFS.
check_normalized_movie() {  # check_normalized_movie LOG
  [ -f normalized.mkv ] || { cat "$1" >&2; fail "no normalized.mkv"; }
  local streams
  streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 normalized.mkv | paste -sd,)
  [ "$streams" = mpeg4,opus ] || fail "normalized.mkv holds $streams"
  linear_mode "$1"
  # gainscout.exe's standard error is the console's, in the same log.
  ! grep -q 'gainscout: warning: ' "$1" ||
    fail "gainscout.exe warned about a second pass that is linear"
  expect_near "$(integrated_loudness normalized.mkv)" -16
}

# A run that fails as a user's mistake makes it fail, with each Windows build: status 101,
# nothing on standard output, the fatal report's first line, the note in the user's words right
# beneath it, and the stack trace hint last. fails_with_note INPUT NOTE [GAINSCOUT-OPTIONS...]
fails_with_note() {
  local input=$1 note=$2
  shift 2
  local directory status out
  for directory in "$ffmpeg_4_1" "$ffmpeg_7_1"; do
    status=0
    out=$(with_ffmpeg "$directory" "$wine" "$gainscout" "$@" "$input" 2>err.raw) || status=$?
    tr -d '\r' <err.raw >err.txt
    cat err.txt
    expect_fatal_note "$status" "$out" err.txt "$note"
  done
}

# gainscout-folder.exe under wine. Its output is kept in folder.out and folder.err (line ends
# made Unix ones) and its status in $status. run_folder PATH-ENTRIES PROGRAM ARGS... with the
# Windows PATH given as Linux directories, separated by spaces in one word.
folder_program=$(dirname "$gainscout")/gainscout-folder.exe
run_folder() {
  local entries=$1 program=$2 entry windows_path=''
  shift 2
  for entry in $entries; do
    windows_path+="${windows_path:+;}$(windows_path "$entry")"
  done
  status=0
  WINEPATH="$windows_path" "$wine" "$program" "$@" >folder.raw 2>folder.err.raw || status=$?
  tr -d '\r' <folder.raw >folder.out
  tr -d '\r' <folder.err.raw >folder.err
  echo "--- gainscout-folder.exe $*: status $status"
  cat folder.out folder.err
}

expect_folder_status() {
  [ "$status" -eq "$1" ] || fail "gainscout-folder.exe ended with status $status, expected $1"
}

# The summary is the last line of standard output.
expect_folder_summary() {
  local last
  last=$(tail -n 1 folder.out)
  [ "$last" = "gainscout-folder: $1" ] || fail "the summary is '$last', expected '$1'"
}

expect_folder_line() {  # expect_folder_line FILE LINE
  grep -qxF -- "$2" "$1" || fail "no line '$2' in $1"
}

# The line of a file done, with the figures that the check measured after it.
expect_folder_done() {  # expect_folder_done "IN -> OUT"
  local line
  while IFS= read -r line; do
    [[ $line == "done: $1 ("*")" ]] && return 0
  done <folder.out
  fail "no line 'done: $1 (...)' in folder.out"
}

# The files under a folder, relative paths with "|" after each, sorted.
folder_files() {
  (cd -- "$1" && find . -type f ! -name .gainscout-folder.log -printf '%P\0' | sort -z |
    tr '\0' '|')
}

# Whether a file is hidden as Windows hides files (the attribute; a leading dot hides nothing
# there), which wine keeps in the user.DOSATTRIB attribute of the file: 2 when it is, 0 or
# "missing" when not, "unsupported" on a file system without user attributes.
hidden_attribute() {
  python3 -c '
import errno, os, sys
try:
    print(int(os.getxattr(sys.argv[1], "user.DOSATTRIB").split(b"\0")[0], 16) & 2)
except OSError as error:
    print("unsupported" if error.errno in (errno.ENOTSUP, errno.EOPNOTSUPP) else "missing")
' "$1"
}

# Fails unless the file is hidden, where the file system can say. expect_hidden FILE WHAT
expect_hidden() {
  case $(hidden_attribute "$1") in
    2) ;;
    unsupported) echo "!!! this file system keeps no user attributes: $2's hidden attribute" \
      "cannot be checked here" >&2 ;;
    *) fail "$2 is not hidden ($(hidden_attribute "$1"))" ;;
  esac
}

# An output of the second pass: its streams, the audio's codec, rate and channels, and its
# loudness near -16 LUFS, measured with ffmpeg for Linux. expect_folder_output FILE TYPES CODEC
# RATE CHANNELS
expect_folder_output() {
  local file=$1 found
  [ -f "$file" ] || fail "no output $file"
  found=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$file" | paste -sd,)
  [ "$found" = "$2" ] || fail "$file holds $found, expected $2"
  found=$(ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels \
    -of csv=p=0 "$file")
  [ "$found" = "$3,$4,$5" ] || fail "$file has audio $found, expected $3,$4,$5"
  printf '%s: ' "$file"
  expect_near "$(integrated_loudness "$file")" -16
}

# A signal whose level moves enough for loudnorm to normalize it linearly in a few seconds.
folder_signal() {  # folder_signal FREQUENCY [LEVEL]
  printf "sine=frequency=%s:duration=5,volume='%s*(0.6+0.4*sin(t*2))':eval=frame" "$1" "${2:-0.5}"
}

# A film whose two audio tracks ffmpeg's versions pick differently: 4.1 the stereo one (0:2, at
# 24000 Hz), later versions the one marked default (0:1, mono at 44100 Hz). The tracks differ by
# 12 dB, so that the options of one applied to the other would be far off.
make_film() {  # make_film FILE
  generate "$1" -f lavfi -i "testsrc=size=160x120:rate=10:duration=5" \
    -f lavfi -i "$(folder_signal 330 0.125)" \
    -f lavfi -i "$(folder_signal 550),aformat=channel_layouts=stereo" -map 0 -map 1 -map 2 \
    -c:v mpeg4 -c:a aac -ar:a:0 44100 -ar:a:1 24000 -disposition:a:0 default -disposition:a:1 0
}

case $case_name in
  ffmpeg_4_1)
    # Not a steady tone: loudnorm takes a measured loudness range of 0 for "not measured" and
    # then normalizes dynamically.
    generate quiet.wav -f lavfi -i "anoisesrc=color=brown:amplitude=0.02:duration=10:seed=5"
    normalize "$ffmpeg_4_1" quiet.wav -16 6 -1
    ;;
  ffmpeg_7_1)
    generate noise.flac -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=10:seed=7"
    normalize "$ffmpeg_7_1" noise.flac -23 7 -2 -i -23 --lra=7 -t -2
    ;;
  unicode_file_name)
    # Through wine's command line, gainscout.exe's, and ffmpeg's opening of the file.
    name="my sóng – ünïcødé 🎵 take 1.wav"
    generate "$name" -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:duration=10:seed=3"
    normalize "$ffmpeg_4_1" "$name" -20 6 -1 --i=-20
    normalize "$ffmpeg_7_1" "$name" -20 6 -1 --i=-20
    ;;
  cmd_example_typed)
    # Typed at the prompt: cmd reads the line from its standard input, %i as printed. Both
    # passes run under cmd with the Windows ffmpeg 4.1; gainscout.exe is found on PATH.
    generate_movie
    printf '%s\r\n' "$(cmd_example)" >typed.txt
    WINEPATH="$(windows_path "$ffmpeg_4_1");$(windows_path "$(dirname "$gainscout")")" \
      "$wine" cmd <typed.txt >cmd.log 2>&1
    check_normalized_movie cmd.log
    ;;
  cmd_example_batch_file)
    # In a batch file, where the variable is written %%i; with ffmpeg 7.1.
    generate_movie
    line=$(cmd_example)
    printf '%s\r\n' "${line//%i/%%i}" >normalize.cmd
    WINEPATH="$(windows_path "$ffmpeg_7_1");$(windows_path "$(dirname "$gainscout")")" \
      "$wine" cmd /c normalize.cmd >cmd.log 2>&1
    check_normalized_movie cmd.log
    ;;
  failures)
    fails_with_note "no such file.wav" \
      "note: the input no such file.wav does not exist: check its name and the folder it is in (ffmpeg: No such file or directory)"
    # Windows opens a folder as it refuses a file: Permission denied.
    mkdir "My Music"
    fails_with_note "My Music" \
      "note: the input My Music cannot be read: check that it is a file, not a folder (Windows reports a folder so), and that you may read it (ffmpeg: Permission denied)"
    printf 'this is not audio\n' >notes.wav
    fails_with_note notes.wav \
      "note: the input notes.wav is not media that ffmpeg can read: check that it is an audio or video file, and whole (ffmpeg: Invalid data found when processing input)"
    generate "no audio.mkv" -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" -c:v mpeg4
    fails_with_note "no audio.mkv" \
      "note: the input no audio.mkv has no audio stream to measure (it has 1 video stream)"
    generate tone.wav -f lavfi -i "sine=frequency=440:duration=3"
    fails_with_note tone.wav "note: -i (--i) takes a number such as -16 or -23.5, not \"loud\"" \
      -i loud
    fails_with_note tone.wav \
      "note: loudnorm takes TP from -9 to 0, not 3: give -t (--tp) a value in that range" -t 3
    ;;
  two_audio_tracks)
    generate film.mkv -f lavfi -i "testsrc=size=160x120:rate=10:duration=4" \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.02:duration=4:seed=1" \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:duration=4:seed=2" \
      -map 0 -map 1 -map 2 -c:v mpeg4 -c:a flac
    for directory in "$ffmpeg_4_1" "$ffmpeg_7_1"; do
      with_ffmpeg "$directory" "$wine" "$gainscout" film.mkv >/dev/null 2>warnings.raw ||
        fail "gainscout.exe ended with status $?"
      tr -d '\r' <warnings.raw >warnings.txt
      cat warnings.txt
      grep -q '^gainscout: warning: film.mkv: the input has 2 audio streams and loudnorm measured stream 0:1 only: .*(-map 0:v? -map 0:1).*(ffmpeg -i film.mkv -map 0:2 -c copy track.mka)$' \
        warnings.txt || fail "no warning about the second audio stream"
    done
    ;;
  readme_cmd)
    # The README's CMD recipes, from its own text, typed at the prompt with ffmpeg 7.1: the
    # output at the target loudness and 48 kHz; and with a gainscout that fails first on the
    # PATH, no output at all.
    readme="$(dirname "$fetch")/../README.md"
    recipes=$(awk '$0 == "<!-- recipe: cmd -->" { armed = 1; next }
      armed && /^```/ && !inside { inside = 1; next }
      inside && /^```/ { inside = 0; armed = 0; next }
      inside { print }' "$readme")
    [ -n "$recipes" ] || fail "the README has no CMD recipe"
    generate in.mov -f lavfi -i "testsrc=size=160x120:rate=10:duration=8" \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=8:seed=7,aresample=44100" \
      -af "volume='0.85+0.15*sin(2*PI*t/4)':eval=frame" -c:v mpeg4 -c:a pcm_s16le -shortest
    mkdir failing
    printf '@echo gainscout: fatal error in thread main: as a test fails 1>&2\r\n@exit /b 101\r\n' \
      >failing/gainscout.bat
    while IFS= read -r recipe; do
      echo "recipe: $recipe"
      printf '%s\r\n' "$recipe" >typed.txt
      rm -f out.mkv
      WINEPATH="$(windows_path "$ffmpeg_7_1");$(windows_path "$(dirname "$gainscout")")" \
        "$wine" cmd <typed.txt >cmd.log 2>&1
      [ -f out.mkv ] || { cat cmd.log >&2; fail "no out.mkv"; }
      rate=$(ffprobe -v error -select_streams a -show_entries stream=sample_rate -of csv=p=0 out.mkv)
      [ "$rate" = 48000 ] || fail "out.mkv is at $rate Hz"
      expect_near "$(integrated_loudness out.mkv)" -16
      rm -f out.mkv
      WINEPATH="$(windows_path failing);$(windows_path "$ffmpeg_7_1");$(windows_path "$(dirname "$gainscout")")" \
        "$wine" cmd <typed.txt >cmd.log 2>&1
      [ ! -e out.mkv ] || { cat cmd.log >&2; fail "out.mkv written after gainscout failed"; }
      grep -q 'as a test fails' cmd.log || { cat cmd.log >&2; fail "the failing gainscout did not run"; }
    done <<<"$recipes"
    ;;
  folder_refused_7_1)
    # The 7.1 build has no ebur128, the meter that every track is measured with: the run stops
    # before anything is measured or made, and says so.
    mkdir in
    generate in/a.wav -f lavfi -i "$(folder_signal 440)" -ar 44100
    run_folder "$ffmpeg_7_1" "$folder_program" in out
    expect_folder_status 2
    expect_folder_line folder.err "gainscout-folder: error: this ffmpeg has no ebur128 filter"
    [ ! -e out ] || fail "a run that cannot start made the output folder"
    ;;
  folder_mixed)
    # gainscout-folder.exe from the ZIP's folder, four files at a time, with ffmpeg 4.1 on the
    # PATH, over a folder of mixed files: names with spaces, accents, an emoji, & ^ ( ) and a
    # leading dash, a subfolder, a film with two audio tracks, a steady tone, a file that is no
    # media under a media name, a text file, hidden names and an empty folder.
    mkdir -p zip in/"sub folder" in/empty in/.hidden
    cp "$folder_program" zip/
    generate in/a.wav -f lavfi -i "$(folder_signal 440)" -ar 44100
    generate in/a.mp3 -f lavfi -i "$(folder_signal 330)" -ar 44100 -b:a 96k
    name="sub folder/sóng – ünï 🎵 (live) & more ^.wav"
    generate "in/$name" -f lavfi -i "$(folder_signal 550)" -ar 32000
    generate in/-dash.wav -f lavfi -i "$(folder_signal 660)" -ar 16000
    make_film in/film.mp4
    generate in/tone.wav -f lavfi -i "sine=frequency=440:duration=4" -ar 22050
    generate in/b.flac -f lavfi -i "$(folder_signal 770)"
    printf 'RIFF\x24\x00\x00\x00this is not audio\n' >in/x.wav
    printf 'notes\n' >in/notes.txt
    cp in/a.wav in/.hidden/a.wav
    cp in/a.wav in/.a.wav
    run_folder "$ffmpeg_4_1" zip/gainscout-folder.exe -j 4 in out
    expect_folder_status 1
    expect_folder_summary "7 done, 0 off-target, 0 up to date, 0 skipped, 1 failed; 0 warned, 1 ignored"
    expect_folder_done "in\\film.mp4 -> out\\film.mp4"
    expect_folder_done "in\\-dash.wav -> out\\-dash.wav"
    expect_folder_done "in\\tone.wav -> out\\tone.wav"
    expect_folder_done "in\\$(tr / '\\' <<<"$name") -> out\\$(tr / '\\' <<<"$name")"
    grep -q '^failed: in\\x.wav: ffmpeg printed no loudness report' folder.err ||
      fail "x.wav is not reported as failed"
    expect_folder_line folder.err "note: the input in\\x.wav is not media that ffmpeg can read: check that it is an audio or video file, and whole (ffmpeg: Invalid data found when processing input)"
    [ "$(folder_files out)" = "-dash.wav|a.mp3|a.wav|b.flac|film.mp4|$name|tone.wav|" ] ||
      fail "the outputs are $(folder_files out)"
    # The log of the outputs is hidden too, and knows each of the seven.
    expect_hidden out/.gainscout-folder.log "the log of outputs"
    [ "$(grep -c . out/.gainscout-folder.log)" -eq 8 ] || fail "the log is not a heading and 7 lines"
    expect_folder_output out/a.wav audio pcm_s16le 44100 1
    expect_folder_output out/a.mp3 audio mp3 44100 1
    [ "$(ffprobe -v error -show_entries stream=bit_rate -of csv=p=0 out/a.mp3)" -ge 96000 ] ||
      fail "the MP3 lost bit rate"
    expect_folder_output "out/$name" audio pcm_s16le 32000 1
    expect_folder_output out/-dash.wav audio pcm_s16le 16000 1
    expect_folder_output out/tone.wav audio pcm_s16le 22050 1
    expect_folder_output out/b.flac audio flac 44100 1
    expect_tracks out/film.mp4 video,audio,audio aac,44100,1 aac,24000,2
    # What is done is skipped; an output whose input changed since is done again.
    touch -d '+1 minute' in/a.mp3
    run_folder "$ffmpeg_4_1" zip/gainscout-folder.exe in out
    expect_folder_status 1
    expect_folder_summary "1 done, 0 off-target, 6 up to date, 0 skipped, 1 failed; 0 warned, 1 ignored"
    expect_folder_done "in\\a.mp3 -> out\\a.mp3"
    ;;
  folder_lossy)
    # gainscout-folder.exe with ffmpeg 4.1 on a folder of lossy files: each output lands, the
    # lossy encoders' own peaks corrected: on target, or where its true peak holds it.
    mkdir in
    generate in/wide.mp3 -f lavfi -i "$(wide_noise 11 0.3)" -ar 44100 -c:a libmp3lame -b:a 96k
    generate in/wide.m4a -f lavfi -i "$(wide_noise 99 0.5)" -c:a aac -b:a 96k
    generate in/wide.opus -f lavfi -i "$(wide_noise 11 0.3)" -ar 48000 -c:a libopus -b:a 64k
    generate in/speech.mp3 -f lavfi -i "$(folder_signal 300)" -ar 44100 -b:a 128k
    run_folder "$ffmpeg_4_1" "$folder_program" -j 4 in out
    expect_folder_status 0
    expect_folder_summary "4 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    for file in wide.mp3 wide.m4a wide.opus speech.mp3; do expect_landed "out/$file"; done
    ;;
  folder_terminated)
    # gainscout-folder.exe ended by TerminateProcess (taskkill /F) while second passes run: the
    # Job object that holds its children closes with it and ends every ffmpeg.exe; no output is
    # left under its name cut short, and the next run completes the folder. The other cases run
    # in the same wine at the same time: the program runs under a name of its own, which
    # taskkill then names, and the inputs have names of their own, by which the ffmpeg.exe
    # processes of this case are found.
    mkdir in zip
    cp "$folder_program" zip/folder-terminated.exe
    # MP3s, whose encoder keeps a second pass busy for some seconds (a WAV of the same length
    # is written before the kill comes).
    for n in 1 2; do
      generate "in/terminated-$n.mp3" -f lavfi \
        -i "anoisesrc=color=pink:amplitude=0.1:duration=300:seed=$n" -ar 44100 -b:a 128k
    done
    run_folder "$ffmpeg_4_1" zip/folder-terminated.exe -j 2 in out &
    runner=$!
    for _ in $(seq 600); do
      [ -z "$(find out -name '.*.partial*.mp3' 2>/dev/null)" ] || break
      sleep 0.1
    done
    [ -n "$(find out -name '.*.partial*.mp3' 2>/dev/null)" ] || fail "no second pass started"
    # A partial file is hidden as Windows hides files.
    sleep 2
    expect_hidden "$(find out -name '.*.partial*.mp3' | head -n 1)" "a partial file"
    "$wine" taskkill /F /IM folder-terminated.exe
    wait "$runner" || true
    sleep 3
    ! pgrep -f 'terminated-[12]\.mp3' >/dev/null ||
      fail "an ffmpeg.exe is still running: $(pgrep -af 'terminated-[12]\.mp3')"
    [ -z "$(find out -type f -not -name '.*')" ] || fail "an output is there: $(find out -type f -not -name '.*')"
    run_folder "$ffmpeg_4_1" zip/folder-terminated.exe -j 2 --no-check in out
    expect_folder_status 0
    expect_folder_summary "2 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    [ -z "$(find out -name '.*.partial*')" ] || fail "a partial file is left: $(find out -name '.*.partial*')"
    for n in 1 2; do
      duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "out/terminated-$n.mp3")
      expect_numbers "the duration of out/terminated-$n.mp3" "$duration"
      awk -v d="$duration" 'BEGIN { exit !(d >= 299.9) }' ||
        fail "out/terminated-$n.mp3 is cut short: $duration s"
    done
    ;;
  folder_4_1)
    # gainscout-folder.exe with ffmpeg 4.1 on the PATH; the output folder inside the input
    # folder; both of the film's tracks normalized, each with its own values. FLAC in MP4 is not
    # kept (4.1 writes it only as an experiment): it becomes AAC.
    mkdir -p "music/R&B (live)"
    make_film music/film.mp4
    generate "music/R&B (live)/x^y & z.flac" -f lavfi -i "$(folder_signal 440)" -ar 48000
    generate music/lossless.mp4 -f lavfi -i "$(folder_signal 550)" -c:a flac -strict -2
    run_folder "$ffmpeg_4_1" "$folder_program" -j 4 music music/normalized
    expect_folder_status 0
    expect_folder_summary "3 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_tracks music/normalized/film.mp4 video,audio,audio aac,44100,1 aac,24000,2
    expect_folder_output "music/normalized/R&B (live)/x^y & z.flac" audio flac 48000 1
    expect_folder_output music/normalized/lossless.mp4 audio aac 44100 1
    run_folder "$ffmpeg_4_1" "$folder_program" music\\ music\\normalized
    expect_folder_status 0
    expect_folder_summary "0 done, 0 off-target, 3 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    [ "$(folder_files music/normalized)" = "R&B (live)/x^y & z.flac|film.mp4|lossless.mp4|" ] ||
      fail "the outputs are $(folder_files music/normalized)"
    ;;
  folder_same_folder)
    # One folder under two names: a drive letter of its own (as subst and a mapped drive make
    # it, here a dosdevices link) and a share. The output that is the input under either is
    # refused before anything is written, and an output inside the input under another name is
    # passed over by the scan, not nested again on a re-run.
    mkdir same
    generate same/a.wav -f lavfi -i "$(folder_signal 440)"
    sums=$(md5sum same/a.wav)
    drive_link="${WINEPREFIX:?}/dosdevices/q:"
    unc_link="${WINEPREFIX:?}/dosdevices/unc/localhost/gainscout-same-$$"
    mkdir -p "$(dirname "$unc_link")"
    ln -sfn "$PWD/same" "$drive_link"
    ln -sfn "$PWD" "$unc_link"
    trap 'rm -f "$drive_link" "$unc_link"; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
    for output in 'Q:\' '\\localhost\gainscout-same-'"$$"'\same'; do
      run_folder "$ffmpeg_4_1" "$folder_program" same "$output"
      expect_folder_status 2
      expect_folder_line folder.err "gainscout-folder: error: the output folder is the input folder: the outputs would replace the inputs"
    done
    run_folder "$ffmpeg_4_1" "$folder_program" 'Q:\' same
    expect_folder_status 2
    [ "$(md5sum same/a.wav)" = "$sums" ] || fail "an input was replaced"
    for _ in 1 2; do
      run_folder "$ffmpeg_4_1" "$folder_program" same 'Q:\out'
      expect_folder_status 0
    done
    expect_folder_summary "0 done, 0 off-target, 1 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    [ ! -e same/out/out ] || fail "the output folder was taken for input: same/out/out"
    # A drive-relative OUTPUT, from a current folder on another drive, lies under that drive's
    # own current folder, as CMD takes it (its root here, where none was set).
    relative="${WINEPREFIX:?}/drive_c/gainscout-relative-$$"
    trap 'rm -rf "$drive_link" "$unc_link" "$relative"; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
    run_folder "$ffmpeg_4_1" "$folder_program" same "C:gainscout-relative-$$"
    expect_folder_status 0
    expect_folder_done "same\\a.wav -> C:\\gainscout-relative-$$\\a.wav"
    [ -f "$relative/a.wav" ] || fail "no output under C:'s current folder"
    ;;
  folder_paths)
    # Paths as Windows users meet them: a folder deeper than MAX_PATH, given as it is and as a
    # \\?\ path; a share, as \\SERVER\SHARE and \\?\UNC\SERVER\SHARE (wine serves one
    # from dosdevices/unc); and names that Windows cannot take: a device's name, a dot at the
    # end of a file's or a folder's name, and two names that differ in case alone, which the
    # output folder takes for one. Each is counted and said, and ffmpeg's own line is quoted
    # with the backslashes it printed.
    deep=$(printf 'folder with a rather long name %02d/' 1 2 3 4 5 6 7 8 9)
    mkdir -p "in/$deep" odd/"album." share
    generate "in/${deep}a.wav" -f lavfi -i "$(folder_signal 440)"
    [ $(( ${#PWD} + ${#deep} + 10 )) -gt 260 ] || fail "the deep folder is not past MAX_PATH"
    run_folder "$ffmpeg_4_1" "$folder_program" in out
    expect_folder_status 0
    expect_folder_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_folder_output "out/${deep}a.wav" audio pcm_s16le 44100 1
    run_folder "$ffmpeg_4_1" "$folder_program" "\\\\?\\$(windows_path .)\\in" "$(windows_path .)\\out"
    expect_folder_status 0
    expect_folder_summary "0 done, 0 off-target, 1 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    rm -r out
    unc_link="${WINEPREFIX:?}/dosdevices/unc/localhost/gainscout-$$"
    mkdir -p "$(dirname "$unc_link")" && ln -sfn "$PWD" "$unc_link"
    trap 'rm -f "$unc_link"; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
    run_folder "$ffmpeg_4_1" "$folder_program" "\\\\localhost\\gainscout-$$\\in" \
      "\\\\?\\UNC\\localhost\\gainscout-$$\\share"
    expect_folder_status 0
    expect_folder_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    expect_folder_output "share/${deep}a.wav" audio pcm_s16le 44100 1
    generate odd/a.wav -f lavfi -i "$(folder_signal 330)"
    for name in A.wav aux.wav b.wav. album./c.wav; do cp odd/a.wav "odd/$name"; done
    printf 'RIFF\x24\x00\x00\x00this is not audio\n' >odd/x.wav
    run_folder "$ffmpeg_4_1" "$folder_program" odd out
    expect_folder_status 1
    expect_folder_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 5 failed; 0 warned, 0 ignored"
    expect_folder_done "odd\\A.wav -> out\\A.wav"
    expect_folder_line folder.err "failed: odd\\a.wav: its output out\\a.wav is the same file as out\\A.wav in the output folder, which takes names in any case: rename one of the two inputs"
    expect_folder_line folder.err "failed: odd\\aux.wav: its name cannot be used here: AUX is a device's name on Windows, whatever follows it; rename it"
    expect_folder_line folder.err "failed: odd\\b.wav.: its name cannot be used here: Windows drops the dot at the end of a name; rename it"
    expect_folder_line folder.err "failed: odd\\album.: its name cannot be used here: Windows drops the dot at the end of a name; rename it"
    grep -qF 'its last line was "odd\x.wav: Invalid data found when processing input"' folder.err ||
      fail "ffmpeg's line is not quoted as it said it"
    [ "$(folder_files out)" = "A.wav|" ] || fail "the outputs are $(folder_files out)"
    # A file where an output folder should be: Windows' own code and text, not POSIX's.
    mkdir -p blocked/sub blocked-out
    cp odd/a.wav blocked/sub/a.wav
    : >blocked-out/sub
    run_folder "$ffmpeg_4_1" "$folder_program" blocked blocked-out
    expect_folder_status 1
    grep -qE '^failed: blocked\\sub\\a\.wav: cannot make the folder blocked-out\\sub: .* \(os error (183|3|267)\)' folder.err ||
      fail "the folder that cannot be made is not said with the system's code"
    ;;
  folder_command_line)
    # Each command line with the status and the first line of standard error that it must give;
    # an empty folder is no failure.
    mkdir -p in empty
    generate in/a.wav -f lavfi -i "$(folder_signal 440)"
    while IFS='|' read -r expected message arguments; do
      read -ra words <<<"$arguments"
      run_folder "$ffmpeg_4_1" "$folder_program" "${words[@]}"
      expect_folder_status "$expected"
      [ "$(sed -n 1p folder.err)" = "$message" ] || fail "the first line is not: $message"
      [ ! -e out ] || fail "a run that cannot start made the output folder"
    done <<'END'
2|gainscout-folder: error: give an input and an output (got 0 names)|
2|gainscout-folder: error: give an input and an output (got 3 names)|in out more
2|gainscout-folder: error: unknown option --bogus|--bogus in out
2|gainscout-folder: error: -j takes a number of files|in out -j
2|gainscout-folder: error: -j takes a number of files from 1 to 9999, not 0|-j 0 in out
2|gainscout-folder: error: -i (--i) takes a number, not "loud"|-i loud in out
2|gainscout-folder: error: loudnorm takes TP from -9 to 0, not 3: give -t (--tp) a value in that range|-t 3 in out
2|gainscout-folder: error: --keep-linear is gone: every track is linear unless --dynamic is given|--keep-linear in out
2|gainscout-folder: error: the input missing does not exist|missing out
2|gainscout-folder: error: the output folder is the input folder: the outputs would replace the inputs|in in\
END
    run_folder "$ffmpeg_4_1" "$folder_program" --help
    expect_folder_status 0
    expect_folder_line folder.out "usage: gainscout-folder [OPTIONS] INPUT OUTPUT"
    # A folder given as a \\?\ path, as users give long ones, is scanned as any other, and
    # written to one.
    long_in="\\\\?\\Z:${PWD//\//\\}\\in"
    run_folder "$ffmpeg_4_1" "$folder_program" "$long_in" "\\\\?\\Z:${PWD//\//\\}\\long-out"
    expect_folder_status 0
    expect_folder_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    [ -f long-out/a.wav ] || fail "the \\?\ folder was not done"
    rm -r long-out
    # A name that Windows refuses fails at once, with the reason, and no ffmpeg writes it.
    run_folder "$ffmpeg_4_1" "$folder_program" in/a.wav aux.mp3
    expect_folder_status 1
    expect_folder_line folder.err "failed: in\\a.wav: its output aux.mp3 cannot be made: AUX is a device's name on Windows, whatever follows it"
    # Windows habits: "/?" is help; what CMD makes of "in\" "out" is named.
    run_folder "$ffmpeg_4_1" "$folder_program" '/?'
    expect_folder_status 0
    expect_folder_line folder.out "usage: gainscout-folder [OPTIONS] INPUT OUTPUT"
    run_folder "$ffmpeg_4_1" "$folder_program" 'in" out' more
    expect_folder_status 2
    expect_folder_line folder.err 'note: no Windows name holds a double quote: CMD reads a backslash before a closing quote ("in\") as a quote in the name, and the words after it run on; write a folder without the backslash at its end ("in" "out")'
    [ ! -e out ] || fail "a run that cannot start made the output folder"
    run_folder "$ffmpeg_4_1" "$folder_program" empty out
    expect_folder_status 0
    expect_folder_summary "0 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored"
    [ -d out ] || fail "the output folder was not made"
    rm -r out
    run_folder "$ffmpeg_4_1" "$folder_program" -j=2 -p EBU-R128 in out
    expect_folder_status 0
    expect_folder_summary "1 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; 0 warned, 0 ignored; 0 not compliant with ebu-r128"
    printf 'out/a.wav: '
    expect_near "$(integrated_loudness out/a.wav)" -23
    # The delivery check of what was written, by the same standard.
    run_folder "$ffmpeg_4_1" "$folder_program" --check-only -p ebu-r128 out
    expect_folder_status 0
    expect_folder_summary "check by ebu-r128: 1 compliant, 0 not compliant, 0 failed; 0 warned, 0 ignored"
    # Without ffmpeg.exe beside the program or on the PATH, nothing is tried.
    rm -r out
    run_folder "$(dirname "$gainscout")" "$folder_program" in out
    expect_folder_status 2
    expect_folder_line folder.err "gainscout-folder: error: ffmpeg is not to be found"
    expect_folder_line folder.err "note: gainscout-folder runs ffmpeg.exe from its own folder, the system folders or the PATH, and none of them holds one: put the bin folder of an ffmpeg build for Windows on the PATH, or ffmpeg.exe beside gainscout-folder.exe"
    [ ! -e out ] || fail "a run that cannot start made the output folder"
    ;;
  *) fail "unknown case $case_name" ;;
esac
