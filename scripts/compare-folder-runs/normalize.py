"""Turns what record_run.c recorded of one case's runs of gainscout-folder into one text that is
the same for two builds that behave the same, and prints it.

  normalize.py CASE_RECORD [--timing-decided RUN,...] [--report-timing-keys KEY,...]

For each run, in the order the runs started: its arguments; its exit status (or signal); the
lines it wrote to standard output and to standard error, each set sorted (the order of files done
under -j is the scheduler's) with the last line of each given again on its own where it is the
run's own (the summary, an error, "interrupted") and not one file's; each report file that it wrote, its lines sorted; and how the case's files changed from
the listing after the run before (see list_files.py), each file with audio with its streams,
tags and the MD5 of each decoded audio stream.

What differs between two runs of one build is taken out:
  - the case's working directory (a new temporary one each time): <WORK>;
  - the addresses in ffmpeg's log prefixes ("[mp3float @ 0x55d0c...]"): 0xADDR;
  - the progress line, which is drawn on a terminal only: a line with a carriage return or a
    terminal escape is left out;
  - the report keys named by --report-timing-keys, if any (schema 3 has none).
A run named by --timing-decided is one whose outcome the moment of a signal or the progress of
other jobs decides (the case sends a signal after a fixed sleep, runs two at once, or an album's
tracks learn from each other under -j): its arguments, its status and its lines, sorted, are
kept with every digit of the lines masked (which files, how many, which figures), and its listing
of files is left out.
"""

import json
import os
import re
import sys


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "surrogateescape")
    except OSError:
        return None


def main():
    args = sys.argv[1:]
    record = args.pop(0)
    loose = set()
    timing_keys = []
    while args:
        option = args.pop(0)
        if option == "--timing-decided":
            loose = {int(n) for n in args.pop(0).split(",") if n}
        elif option == "--report-timing-keys":
            timing_keys = [k for k in args.pop(0).split(",") if k]
        else:
            sys.exit("normalize.py: unknown option " + option)

    out = []
    case_status = read(os.path.join(record, "case-status"))
    out.append("case status: " + (case_status or "none\n").strip())
    runs = sorted(name for name in os.listdir(record) if name.startswith("run-"))
    previous = {}
    for number, name in enumerate(runs, 1):
        folder = os.path.join(record, name)
        cwd = (read(os.path.join(folder, "cwd")) or "").strip()
        work = [w for w in {cwd, os.path.realpath(cwd) if cwd else ""} if w]
        work.sort(key=len, reverse=True)

        def clean(line):
            for w in work:
                line = line.replace(w, "<WORK>")
            # Any other case directory (a run of another case is never named, but a mktemp
            # name that escaped the cwd's form would be).
            line = re.sub(r"/[^\s\"']*/gainscout-folder\.[A-Za-z0-9]{6}", "<WORK>", line)
            return re.sub(r"@ 0x[0-9a-fA-F]+", "@ 0xADDR", line)

        def lines(text):
            if text is None:
                return []
            kept = []
            for line in text.split("\n"):
                if "\r" in line or "\x1b" in line:
                    continue
                kept.append(clean(line))
            if kept and kept[-1] == "":
                kept.pop()
            return kept

        def report_line(line):
            if not timing_keys or not line.startswith("{"):
                return line
            try:
                entry = json.loads(line)
            except ValueError:
                return line
            if not any(k in entry for k in timing_keys):
                return line
            for k in timing_keys:
                entry.pop(k, None)
            return json.dumps(entry, separators=(",", ":"), ensure_ascii=False)

        words = (read(os.path.join(folder, "args")) or "").split("\0")[:-1]
        out.append("")
        out.append("== run %d: %s" % (number, json.dumps([clean(w) for w in words])))
        out.append("user: " + (read(os.path.join(folder, "uid")) or "?\n").strip())
        out.append("status: " + (read(os.path.join(folder, "status")) or
                                 "none (the wrapper was killed)\n").strip())
        streams = []
        for stream in ("stdout", "stderr"):
            note = read(os.path.join(folder, stream + ".not-a-file"))
            if note is not None:
                out.append("%s: not a file: %s" % (stream, clean(note.strip())))
                continue
            if stream == "stderr" and os.path.exists(os.path.join(folder, "stderr.same-as-stdout")):
                out.append("stderr: the same file as stdout")
                continue
            streams.append((stream, [report_line(l) for l in lines(read(os.path.join(folder, stream)))]))
        if number in loose:
            # Which files it reached, and its figures, are the moment's: each line is kept with
            # its numbers masked, and the run's listing of files is left out (the next run's
            # changes are taken from the last listing that is compared).
            out.append("(timing decides this run: its lines with their numbers masked)")
            for stream, got in streams:
                masked = [re.sub(r"[0-9]+", "#", l) for l in got]
                out.append("%s lines, masked and sorted (%d):" % (stream, len(masked)))
                out.extend("  " + l for l in sorted(masked))
            for report in sorted(n for n in os.listdir(folder) if re.fullmatch(r"report-\d+", n)):
                masked = [re.sub(r"[0-9]+", "#", report_line(l))
                          for l in lines(read(os.path.join(folder, report)))]
                out.append("%s lines, masked and sorted (%d):" % (report, len(masked)))
                out.extend("  " + l for l in sorted(masked))
            continue
        for stream, got in streams:
            # The run's closing line (its summary, an error, "interrupted") as it is; a line of
            # one file's ends a stream where the scheduler put that file last.
            last = got[-1] if got else "(none)"
            if got and (not last.startswith("gainscout-folder: ") or
                        last.startswith("gainscout-folder: warning: ")):
                last = "(a line of one file's)"
            out.append("%s last line: %s" % (stream, last))
            out.append("%s lines, sorted (%d):" % (stream, len(got)))
            out.extend("  " + l for l in sorted(got))
        for report in sorted(n for n in os.listdir(folder) if re.fullmatch(r"report-\d+(\.note)?", n)):
            text = read(os.path.join(folder, report))
            if report.endswith(".note"):
                out.append("%s: %s" % (report, text.strip()))
                continue
            got = [report_line(l) for l in lines(text)]
            out.append("%s lines, sorted (%d):" % (report, len(got)))
            out.extend("  " + l for l in sorted(got))
        listing = {}
        listed = read(os.path.join(folder, "files.jsonl"))
        if listed is None:
            out.append("files: no listing")
            continue
        for line in listed.splitlines():
            entry = json.loads(line)
            listing[entry["path"]] = clean(json.dumps(entry, sort_keys=True))
        out.append("files changed since the last listing:")
        for path in sorted(set(listing) | set(previous)):
            if path not in listing:
                out.append("  - " + previous[path])
            elif previous.get(path) != listing[path]:
                out.append("  + " + listing[path])
        previous = listing
    # The files as the case left them, where the comparison listed them.
    final = read(os.path.join(record, "final", "files.jsonl"))
    if final is not None and runs:
        out.append("")
        out.append("== the files at the end of the case:")
        for line in final.splitlines():
            out.append("  " + clean(json.dumps(json.loads(line), sort_keys=True)))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8", "surrogateescape"))


main()
