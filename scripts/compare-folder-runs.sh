#!/usr/bin/env bash
# Whether two builds of gainscout-folder behave the same on the folders that the shell suite
# generates: each case of tests/folder/run_case.sh is run once with each build, through a
# recording wrapper given to the case as the program (compare-folder-runs/record_run.c), and what
# every run of the program did is compared between the two.
#
#   scripts/compare-folder-runs.sh OLD_BINARY NEW_BINARY [CASE...]
#
# With no CASE, every case that tests/folder/CMakeLists.txt lists. Prints one line a case, "same"
# or "DIFFERENT" with the start of the difference, and exits 0 when every case is the same, 1
# when one is not, 2 on a usage error. The gainscout beside each binary (the tracks case runs it)
# is used where there is one; without it that case fails, on both sides alike. Needs cc,
# /usr/bin/python3, ffmpeg and ffprobe, as the cases do.
#
# Compared, for each run of gainscout-folder that a case makes, in the order the runs started:
#   - its arguments, the user it ran as, and its exit status (or the signal that ended it);
#   - the lines of its standard output and of its standard error, each set sorted (the order of
#     the files under -j is the scheduler's), and the last line of each where that line is the
#     run's own (the summary, an error, "gainscout-folder: interrupted") rather than one file's;
#     where a stream goes to a device (/dev/full) or is closed, only that;
#   - every line of each report file that the run wrote (--report FILE), sorted; a report on
#     standard output (--report=-) is among the lines of standard output;
#   - the files under the case's directory after the run, as they changed from the listing after
#     the run before: each entry's path and type (so partial files, locks, links and anything
#     written outside the output folder count), and for each file that holds audio its streams,
#     codecs, sample formats, rates, channels, stream and container tags, and the MD5 of each
#     audio stream decoded (ffmpeg -map 0:a -c:a pcm_f64le -f streamhash -hash md5): lossless
#     outputs (by ffprobe's codec name: pcm_*, flac, alac, wavpack, ...) sample for sample, and
#     lossy ones too, whose encoders give the same samples for the same input and options;
#   - whether the case itself passed (0), failed (1) or was skipped (77).
# Not compared:
#   - what differs between two runs of the same build: the case's temporary directory, which is
#     replaced by <WORK> wherever it appears, and the addresses in ffmpeg's log prefixes
#     ("[mp3float @ 0x55d0c0a1b2c0]"), replaced by 0xADDR;
#   - the progress line, drawn on a terminal only and so never in these runs: a line with a
#     carriage return or a terminal escape is dropped;
#   - timing keys of the report: those named in REPORT_TIMING_KEYS (comma-separated) are dropped
#     from each report line; schema 3 has none, so by default no key is;
#   - the bytes of the output files (Matroska and MP4 carry identifiers of their own run): their
#     decoded audio and their streams' description stand for them; nor the files' times;
#   - the ffmpeg command lines that the program runs, other than through what they write;
#   - in a run that timing decides (TIMING_DECIDED below: a signal after a fixed sleep, two runs
#     at once, an album's tracks learning from each other under -j), which files it reached and
#     its figures: its arguments, its status, and its lines and report lines with every digit
#     masked, sorted, are compared, not its listing of files. The runs after it are compared
#     whole, and so are the files that a case leaves where its end is the same whatever the
#     timing (FINAL_STATE below);
#   - the tests outside run_case.sh: the progress line on a pseudo-terminal, the many-files and
#     manual-page checks, the unit tests, the Windows build.
# The program runs as the wrapper's child, with the descriptors, signal dispositions, environment
# and directory it would have had; signals to the wrapper are passed on (record_run.c says how).
#
# Environment: COMPARE_JOBS, the case runs at once (default: one a core, at most 8);
# COMPARE_KEEP=DIR keeps the records, the normalized texts and the cases' logs in DIR;
# COMPARE_STRICT=1 compares the runs that timing decides whole too: with the same build on both
# sides, it shows what timing changes.
set -euo pipefail

usage() {
  echo "usage: scripts/compare-folder-runs.sh OLD_BINARY NEW_BINARY [CASE...]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
for binary in "$1" "$2"; do
  if [ ! -f "$binary" ] || [ ! -x "$binary" ]; then
    echo "not an executable file: $binary" >&2
    exit 2
  fi
done
old=$(realpath "$1")
new=$(realpath "$2")
shift 2

# The runs of a case, counted from 1 in the order they start, whose outcome timing decides:
#   interrupted_run, interrupts: SIGTERM or SIGINT a second after the (slowed) second pass began;
#   killed: SIGKILL at such a moment, which leaves no status and a listing that is never made;
#   two_runs: two runs at once on one output, which share the files as the scheduler lets them;
#   album_lossy: -j 3 on an album of MP3s, where a track's gain and its corrections take the
#     figures that the album's other tracks have reached by then (the same build gives gains
#     0.05 dB apart from one run to the next).
declare -A TIMING_DECIDED=(
  [album_lossy]=1
  [interrupted_run]=1
  [interrupts]="1 2 3"
  [killed]=1
  [two_runs]="1 2"
)

# FINAL_STATE: cases whose runs timing decides but whose end it does not: the files that they
# leave (their directory kept with KEEP_WORK, listed, then removed) are compared whole.
#   two_runs: whichever of the two runs wrote an output, the four outputs are the same.
final_state=" two_runs "

all_cases() {
  sed -n '/^foreach(case/,/)/p' "$repo/tests/folder/CMakeLists.txt" |
    sed 's/foreach(case//; s/)//' | tr -s ' \n' '\n' | grep .
}
if [ $# -gt 0 ]; then cases=("$@"); else mapfile -t cases < <(all_cases); fi
known=" $(all_cases | tr '\n' ' ') "
for case_name in "${cases[@]}"; do
  [[ $known == *" $case_name "* ]] || { echo "unknown case: $case_name" >&2; exit 2; }
done

jobs=${COMPARE_JOBS:-$(nproc)}
[ "$jobs" -le 8 ] || jobs=8
if [ -n "${COMPARE_KEEP:-}" ]; then
  mkdir -p "$COMPARE_KEEP"
  top=$(realpath "$COMPARE_KEEP")
else
  top=$(mktemp -d "${TMPDIR:-/tmp}/compare-folder-runs.XXXXXX")
  trap 'rm -rf "$top"' EXIT
fi
# Runs as another user (every_file_counted) record too: the wrapper, its lister and the record
# folders are open to them.
chmod 755 "$top"
mkdir -p "$top/lib"
cp "$here/compare-folder-runs/list_files.py" "$here/compare-folder-runs/normalize.py" "$top/lib/"
chmod 755 "$top/lib"
chmod 644 "$top/lib/"*

# The listing decodes with this ffmpeg whatever a case puts first on the PATH.
if ! ffmpeg=$(command -v ffmpeg) || ! ffprobe=$(command -v ffprobe); then
  echo "ffmpeg and ffprobe must be on the PATH" >&2
  exit 2
fi
for side in old new; do
  binary=$old
  [ "$side" = old ] || binary=$new
  rm -rf "${top:?}/$side"
  mkdir -p "$top/$side/bin" "$top/$side/records" "$top/$side/logs" "$top/$side/normalized"
  chmod 755 "$top/$side" "$top/$side/bin"
  chmod 1777 "$top/$side/records"
  cc -O2 -Wall -o "$top/$side/bin/gainscout-folder" \
    -DREAL_PROGRAM="\"$binary\"" -DLIST_FILES="\"$top/lib/list_files.py\"" \
    -DFFMPEG="\"$ffmpeg\"" -DFFPROBE="\"$ffprobe\"" \
    "$here/compare-folder-runs/record_run.c"
  if [ -x "$(dirname "$binary")/gainscout" ]; then
    ln -s "$(dirname "$binary")/gainscout" "$top/$side/bin/gainscout"
  else
    echo "note: no gainscout beside $binary: the tracks case fails with it" >&2
  fi
done

# One case with one side's build. run_one SIDE CASE
run_one() {
  local side=$1 case_name=$2 record status=0 started keep='' last work
  record="$top/$side/records/$case_name"
  rm -rf "$record"
  mkdir -p "$record"
  chmod 1777 "$record"
  [[ $final_state != *" $case_name "* ]] || keep=1
  started=$(date +%s)
  KEEP_WORK=$keep GAINSCOUT_CASE_RECORD=$record bash "$repo/tests/folder/run_case.sh" \
    "$case_name" "$top/$side/bin/gainscout-folder" >"$top/$side/logs/$case_name.log" 2>&1 \
    </dev/null || status=$?
  echo "$status" >"$record/case-status"
  echo "$(($(date +%s) - started))" >"$record/seconds"
  if [ -n "$keep" ]; then
    last=$(find "$record" -maxdepth 1 -name 'run-*' | sort | tail -n 1)
    work=$(cat "$last/cwd" 2>/dev/null || true)
    if [[ $(basename "$work") == gainscout-folder.?????? ]] && [ -d "$work" ]; then
      mkdir "$record/final"
      : >"$record/final/args"
      echo 0.0 >"$record/final/start"
      (cd "$work" && /usr/bin/python3 "$top/lib/list_files.py" "$record/final" "$record" \
        "$ffmpeg" "$ffprobe") >"$record/final/lister.log" 2>&1
      rm -rf "$work"
    fi
  fi
}
export -f run_one
export top repo final_state ffmpeg ffprobe

started=$(date +%s)
# Each case with each build, the two sides of a case side by side.
# shellcheck disable=SC2016 # expanded by the shell that xargs starts
for case_name in "${cases[@]}"; do printf '%s\n' "old $case_name" "new $case_name"; done |
  xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"'

differ=0
for case_name in "${cases[@]}"; do
  loose=${TIMING_DECIDED[$case_name]:-}
  [ -z "${COMPARE_STRICT:-}" ] || loose=
  options=(--timing-decided "${loose// /,}"
    --report-timing-keys "${REPORT_TIMING_KEYS:-}")
  for side in old new; do
    python3 "$top/lib/normalize.py" "$top/$side/records/$case_name" "${options[@]}" \
      >"$top/$side/normalized/$case_name.txt"
  done
  runs=$(find "$top/old/records/$case_name" -maxdepth 1 -name 'run-*' | wc -l)
  verdict=$(sed -n 1p "$top/old/normalized/$case_name.txt")
  if cmp -s "$top/old/normalized/$case_name.txt" "$top/new/normalized/$case_name.txt"; then
    printf '%-24s same (%s runs, %s)\n' "$case_name" "$runs" "${verdict#case status: }"
  else
    differ=1
    printf '%-24s DIFFERENT\n' "$case_name"
    diff -u --label "old/$case_name" --label "new/$case_name" \
      "$top/old/normalized/$case_name.txt" "$top/new/normalized/$case_name.txt" |
      sed -n '3,40p' | sed 's/^/    /' || true
  fi
done
echo "compared ${#cases[@]} cases in $(($(date +%s) - started)) s$([ -z "${COMPARE_KEEP:-}" ] ||
  echo "; records in $top")"
if [ "$differ" -ne 0 ]; then
  echo "the builds behave differently" >&2
  exit 1
fi
echo "the builds behave the same"
