"""gainscout on a real pseudo-terminal: the progress line is drawn while the fake ffmpeg writes
its stats slowly, and once the run ends the screen shows exactly what the same run shows with
standard error a pipe. Also with a warning, a fatal failure, TERM=dumb and an interrupt.

progress_on_terminal.py GAINSCOUT FAKE_FFMPEG_DIR FIXTURES_DIR
"""

import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from terminal_screen import open_terminal, read_all, screen_of  # noqa: E402

gainscout, fake_dir, fixtures = sys.argv[1:4]
failures = []


def fail(message):
    failures.append(message)
    print("FAILED: " + message)


def stats_text(report_file, seconds):
    """ffmpeg 5.1's description of a tone, its stats line redrawn once for each second of
    media, and the end of a capture (the report, or a failure)."""
    head = (
        "Input #0, wav, from 'in.wav':\n"
        "  Duration: 00:00:%02d.00, bitrate: 1411 kb/s\n"
        "  Stream #0:0: Audio: pcm_s16le, 44100 Hz, stereo, s16, 1411 kb/s\n"
        "Stream mapping:\n"
        "  Stream #0:0 -> #0:0 (pcm_s16le (native) -> pcm_s16le (native))\n"
        "Press [q] to stop, [?] for help\n" % seconds
    )
    stats = "".join(
        "size=N/A time=00:00:%02d.00 bitrate=N/A speed=2.0x    \r" % second
        for second in range(seconds)
    )
    if report_file is None:
        return head + stats
    with open(report_file, "rb") as capture:
        end = capture.read().decode()
    return head + stats + end[end.index("[Parsed_loudnorm") :]


def run(stderr_file, words, term="xterm", on_terminal=True, interrupt_after=None, pace=300):
    environment = {
        "PATH": fake_dir + ":/usr/bin:/bin",
        "FAKE_FFMPEG_STDERR_FILE": stderr_file,
        "FAKE_FFMPEG_STDERR_PACE": str(pace),
        "TERM": term,
        "LC_ALL": "C.UTF-8",
    }
    master, slave = open_terminal(60, on_terminal)
    child = subprocess.Popen(
        [gainscout] + words,
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE,
        stderr=slave,
        env=environment,
        start_new_session=True,
    )
    os.close(slave)
    interrupted = False

    def interrupt(data):
        nonlocal interrupted
        if interrupt_after and not interrupted and data.count(b"analysing") >= interrupt_after:
            # Ctrl-C reaches the whole foreground group: gainscout and ffmpeg alike.
            os.killpg(child.pid, signal.SIGINT)
            interrupted = True

    data = read_all(master, 60, interrupt)
    out = child.stdout.read()
    status = child.wait()
    os.close(master)
    return status, out, data


with tempfile.TemporaryDirectory() as work:
    warned = os.path.join(work, "tone.stderr")
    with open(warned, "w") as f:
        f.write(stats_text(os.path.join(fixtures, "ffmpeg-stderr/ffmpeg-5.1-linux.stderr"), 6))
    broken = os.path.join(work, "broken.stderr")
    with open(broken, "w") as f:
        f.write(stats_text(None, 6) + "\nError while decoding stream #0:0: Invalid data\n")
    quiet = os.path.join(work, "quiet.stderr")
    with open(quiet, "w") as f:
        f.write(stats_text(os.path.join(fixtures, "linearity/varying_noise.stderr"), 6))

    for name, stderr_file, expected_status in [
        ("a warning", warned, 0),
        ("no warning", quiet, 0),
        ("a fatal failure", broken, 101),
    ]:
        status, out, data = run(stderr_file, ["in.wav"])
        pipe_status, pipe_out, pipe_err = run(stderr_file, ["in.wav"], on_terminal=False, pace=1)
        print("== %s: %d bytes on the terminal, %d draws" % (name, len(data), data.count(b"analysing")))
        if status != expected_status or pipe_status != expected_status:
            fail("%s: status %d on a terminal, %d on a pipe" % (name, status, pipe_status))
        if out != pipe_out:
            fail("%s: standard output differs: %r, %r" % (name, out, pipe_out))
        if data.count(b"analysing") < 2:
            fail("%s: the progress line was not redrawn: %r" % (name, data[:300]))
        if b"\r\x1b[K" not in data:
            fail("%s: the line is never erased" % name)
        for draw in data.split(b"\r\x1b[K"):
            line = draw.split(b"\r")[0].split(b"\n")[0]
            if line.startswith(b"analysing") and len(line) > 59:
                fail("%s: a line wider than the terminal: %r" % (name, line))
        pipe_screen = pipe_err.decode().replace("\r\n", "\n")
        if stderr_file == warned:
            warned_out, warned_screen = pipe_out, pipe_screen
        if screen_of(data) != pipe_screen:
            fail("%s: the screen holds %r, a pipe gets %r" % (name, screen_of(data), pipe_screen))
        if b"analysing" in pipe_err:
            fail("%s: progress reached a pipe" % name)

    # TERM=dumb: the run with a warning as a pipe gets it, and not a byte of progress.
    status, out, data = run(warned, ["in.wav"], term="dumb")
    print("== TERM=dumb: status %d, %d bytes on the terminal" % (status, len(data)))
    if status != 0:
        fail("TERM=dumb: status %d" % status)
    if not out or out != warned_out:
        fail("TERM=dumb: standard output %r, a pipe's run %r" % (out, warned_out))
    if not warned_screen or screen_of(data) != warned_screen:
        fail("TERM=dumb: the screen holds %r, a pipe gets %r" % (screen_of(data), warned_screen))
    if b"analysing" in data or b"\x1b" in data:
        fail("TERM=dumb: progress drawn: %r" % data[:200])

    # Ctrl-C while the line is drawn: the program ends by the interrupt, and the line is gone.
    status, out, data = run(warned, ["in.wav"], interrupt_after=2)
    print("== an interrupt: status %d, screen %r" % (status, screen_of(data)))
    if status != -signal.SIGINT:
        fail("interrupted: status %d" % status)
    if "analysing" in screen_of(data):
        fail("interrupted: a half line is left: %r" % screen_of(data))

if failures:
    sys.exit(1)
print("the progress line shows on a terminal and leaves nothing behind")
