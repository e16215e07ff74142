"""gainscout-folder on 10,000 tiny files with a stand-in for ffmpeg that answers at once: every
file done, a second run skips them all, and the peak memory stays flat, well under what a copy
of every file's output would take: the list of the files and a report record of each are all
that may grow.

many_files.py GAINSCOUT-FOLDER FAKE-FFMPEG-FOLDER check|unchecked
(unchecked: the peak memory is shown but not held to a limit, for a sanitizer build)
"""
import json
import os
import subprocess
import sys
import tempfile
import time

program, fake, memory = sys.argv[1:4]
environment = dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"])


def make_files(root, count):
    for index in range(count):
        folder = os.path.join(root, f"d{index // 100:03d}")
        os.makedirs(folder, exist_ok=True)
        open(os.path.join(folder, f"f{index:05d}.wav"), "w").close()


def run(*arguments):
    """The program's summary line, and its wall time."""
    started = time.monotonic()
    child = subprocess.Popen([program, *arguments], env=environment, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    out, err = child.communicate()
    seconds = time.monotonic() - started
    assert child.returncode == 0, (child.returncode, err.decode()[-2000:])
    return out.decode().splitlines()[-1], seconds


def peak_of(*arguments):
    """Peak resident memory in KiB of one run, as GNU time reads it from the kernel. (The rusage
    of a child that Python forks would count Python's own pages, which the child had before it
    became the program.)"""
    with tempfile.NamedTemporaryFile("r") as figures:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", figures.name, program, *arguments],
                       env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        return int(figures.read().split()[-1])


with tempfile.TemporaryDirectory(prefix="gainscout-many.") as work:
    os.chdir(work)
    figures = {}
    for count in (1000, 10000):
        source = f"in-{count}"
        make_files(source, count)
        figures[count] = peak_of(source, f"peak-{count}")
    small, large = figures[1000], figures[10000]
    print(f"peak memory: {small / 1024:.1f} MiB for 1,000 files, {large / 1024:.1f} MiB for 10,000")
    if memory == "check":
        assert large - small < 16 * 1024, figures
        assert large < 64 * 1024, figures

    summary, seconds = run("--report", "report.jsonl", "in-10000", "out")
    print(f"10,000 files in {seconds:.2f} s: {summary}")
    assert summary == "gainscout-folder: 10000 done, 0 off-target, 0 up to date, 0 skipped, 0 failed; " \
                      "0 warned, 0 ignored", summary
    outputs = sum(len([f for f in files if f != ".gainscout-folder.log"])
                  for _, _, files in os.walk("out"))
    assert outputs == 10000, outputs
    # Each output has its line in the log, after the heading.
    with open("out/.gainscout-folder.log", "rb") as log:
        assert sum(1 for _ in log) == 10001
    with open("report.jsonl", encoding="utf-8") as report:
        entries = [json.loads(line) for line in report]
    assert len(entries) == 10000 and all(entry["result"] == "done" for entry in entries)
    assert len({entry["input"] for entry in entries}) == 10000

    summary, _ = run("in-10000", "out")
    assert summary == "gainscout-folder: 0 done, 0 off-target, 10000 up to date, 0 skipped, 0 failed; " \
                      "0 warned, 0 ignored", summary
print("passed")
