"""Run by record_run.c once the real gainscout-folder has ended, in the case's directory: writes
into the run's record folder

  files.jsonl  every entry under the case's directory (links not followed), one JSON object a
               line, sorted by path: its type and, for a file that holds audio, each stream's
               codec, format, rate, channels and tags, the container's tags, and the MD5 of each
               audio stream decoded to 64-bit float (exact for every sample format ffmpeg
               decodes to), with whether its codec is lossless;
  report-N     the content of each report file named by --report that the run wrote (its mtime
               at or after the run's start), or report-N.note saying why there is none.

  list_files.py RUN_FOLDER RECORD_FOLDER FFMPEG FFPROBE

A file's figures are cached under RECORD_FOLDER/cache by its path, size, inode and times, so that
the files a run did not touch are not decoded again. Paths are relative to the case's directory.
"""

import hashlib
import json
import os
import stat
import subprocess
import sys

LOSSLESS = {
    "flac", "alac", "wavpack", "tta", "ape", "mlp", "truehd", "wmalossless", "shorten", "mp4als",
    "ralf", "tak", "s302m",
}


def lossless(codec):
    return codec.startswith("pcm_") or codec in LOSSLESS


def text(raw):
    """A file name or an argument as a JSON-safe string: bytes that are no UTF-8 kept as lone
    surrogates."""
    return os.fsdecode(raw) if isinstance(raw, bytes) else raw


def run(words):
    done = subprocess.run(words, stdin=subprocess.DEVNULL, capture_output=True)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "surrogateescape")


def probe(path):
    """What a file holds: None when ffprobe reads no audio in it."""
    code, out, err = run([FFPROBE, "-v", "error", "-show_entries",
                          "stream=index,codec_type,codec_name,sample_fmt,sample_rate,channels,"
                          "channel_layout:stream_tags:format_tags", "-of", "json", path])
    if code != 0:
        # Whether the file is readable at all is what the case's layout decides; ffprobe's words
        # for a file that is no media are not the program's behaviour.
        if not os.access(path, os.R_OK):
            return {"probe": "unreadable"}
        return None
    try:
        info = json.loads(out.decode("utf-8", "surrogateescape"))
    except ValueError:
        return {"probe": "unparsable ffprobe output"}
    streams = info.get("streams", [])
    audio = [s for s in streams if s.get("codec_type") == "audio"]
    if not audio:
        return None
    result = {
        "streams": [s.get("codec_type", "") for s in streams],
        "format_tags": info.get("format", {}).get("tags", {}),
        "audio": [],
    }
    code, out, err = run([FFMPEG, "-nostdin", "-v", "error", "-i", path, "-map", "0:a",
                          "-c:a", "pcm_f64le", "-f", "streamhash", "-hash", "md5", "-"])
    hashes = out.decode("ascii", "replace").split()
    for k, s in enumerate(audio):
        result["audio"].append({
            "codec": s.get("codec_name", ""),
            "lossless": lossless(s.get("codec_name", "")),
            "sample_fmt": s.get("sample_fmt", ""),
            "sample_rate": s.get("sample_rate", ""),
            "channels": s.get("channels", ""),
            "channel_layout": s.get("channel_layout", ""),
            "tags": s.get("tags", {}),
            "md5": hashes[k].split("=", 1)[-1] if code == 0 and k < len(hashes) else None,
        })
    if code != 0:
        result["decode_error"] = True
    return result


def cached_probe(cache, relative, st):
    key = json.dumps([relative, st.st_size, st.st_ino, st.st_mtime_ns, st.st_ctime_ns])
    name = os.path.join(cache, hashlib.sha1(key.encode("utf-8", "surrogateescape")).hexdigest())
    try:
        with open(name, encoding="utf-8") as f:
            return json.load(f)["value"]
    except (OSError, ValueError, KeyError):
        pass
    value = probe(relative)
    try:
        old = os.umask(0)
        with open(name + ".%d" % os.getpid(), "w", encoding="utf-8") as f:
            json.dump({"value": value}, f)
        os.replace(name + ".%d" % os.getpid(), name)
        os.umask(old)
    except OSError:
        pass
    return value


def listing(cache):
    entries = []

    def visit(folder):
        try:
            names = sorted(os.listdir(folder))
        except OSError as error:
            entries.append({"path": text(folder), "type": "dir", "unreadable": error.strerror})
            return
        for name in names:
            path = os.path.join(folder, name)
            try:
                st = os.lstat(path)
            except OSError:
                continue
            entry = {"path": text(path)}
            if stat.S_ISDIR(st.st_mode):
                entry["type"] = "dir"
                entries.append(entry)
                visit(path)
                continue
            if stat.S_ISLNK(st.st_mode):
                entry["type"] = "link"
                entry["to"] = text(os.readlink(path))
            elif stat.S_ISFIFO(st.st_mode):
                entry["type"] = "fifo"
            elif stat.S_ISREG(st.st_mode):
                entry["type"] = "file"
                media = cached_probe(cache, path, st)
                if media is not None:
                    entry["media"] = media
            else:
                entry["type"] = "other"
            entries.append(entry)

    visit(".")
    return entries


def report_paths(words):
    paths = []
    for k, word in enumerate(words):
        if word == "--":
            break
        if word == "--report" and k + 1 < len(words):
            paths.append(words[k + 1])
        elif word.startswith("--report="):
            paths.append(word[len("--report="):])
    return paths


def main():
    global FFMPEG, FFPROBE
    run_folder, record, FFMPEG, FFPROBE = sys.argv[1:5]
    cache = os.path.join(record, "cache")
    try:
        old = os.umask(0)
        os.makedirs(cache, mode=0o1777, exist_ok=True)
        os.umask(old)
    except OSError:
        pass
    with open(os.path.join(run_folder, "args"), "rb") as f:
        words = [os.fsdecode(w) for w in f.read().split(b"\0")[:-1]]
    with open(os.path.join(run_folder, "start")) as f:
        seconds, nanoseconds = f.read().strip().split(".")
        start = int(seconds) * 10**9 + int(nanoseconds)

    for n, path in enumerate(report_paths(words), 1):
        target = os.path.join(run_folder, "report-%d" % n)
        if path == "-":
            note = "on standard output"
        else:
            try:
                st = os.stat(path)
                if not stat.S_ISREG(st.st_mode):
                    note = "not a regular file"
                elif st.st_mtime_ns < start:
                    note = "not written by this run"
                else:
                    with open(path, "rb") as f, open(target, "wb") as out:
                        out.write(f.read())
                    continue
            except OSError as error:
                note = "none: " + error.strerror
        with open(target + ".note", "w") as out:
            out.write(note + "\n")

    with open(os.path.join(run_folder, "files.jsonl"), "w", encoding="utf-8") as out:
        for entry in listing(cache):
            out.write(json.dumps(entry, sort_keys=True) + "\n")


main()
