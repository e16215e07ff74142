"""gainscout-folder on a real pseudo-terminal: one progress line is drawn on standard error while
the files are done, each file's line is printed whole above it, and once the run ends the screen
shows exactly what a pipe gets; with TERM=dumb not a byte of it.

progress_on_terminal.py GAINSCOUT_FOLDER
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from terminal_screen import open_terminal, read_all, screen_of  # noqa: E402

program = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)
    print("FAILED: " + message)


def run(work, output, term="xterm", on_terminal=True):
    environment = dict(os.environ, TERM=term, LC_ALL="C.UTF-8",
                       PATH=os.path.join(work, "slow") + ":" + os.environ["PATH"])
    master, slave = open_terminal(70, on_terminal)
    child = subprocess.Popen([program, "-j", "2", "in", output], cwd=work,
                             stdin=subprocess.DEVNULL, stdout=slave, stderr=slave, env=environment)
    os.close(slave)
    data = read_all(master, 120)
    status = child.wait()
    os.close(master)
    return status, data


with tempfile.TemporaryDirectory() as work:
    os.mkdir(os.path.join(work, "in"))
    for name, frequency in [("a", 440), ("b", 550), ("c", 660), ("d", 770)]:
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "sine=frequency=%d:duration=3,volume='0.5*(0.6+0.4*sin(t*2))':eval=frame"
                        % frequency, os.path.join(work, "in", name + ".wav")], check=True)
    # The second passes at the media's own pace, so that the run lasts a few seconds.
    os.mkdir(os.path.join(work, "slow"))
    ffmpeg = subprocess.check_output(["sh", "-c", "command -v ffmpeg"], text=True).strip()
    with open(os.path.join(work, "slow", "ffmpeg"), "w") as fake:
        fake.write('#!/bin/sh\ncase " $* " in *" volume="*) exec %s -re "$@" ;; esac\n'
                   'exec %s "$@"\n' % (ffmpeg, ffmpeg))
    os.chmod(os.path.join(work, "slow", "ffmpeg"), 0o755)

    status, data = run(work, "on-terminal")
    pipe_status, pipe_data = run(work, "on-pipe", on_terminal=False)
    draws = data.count(b" files")
    print("== %d bytes on the terminal, %d draws" % (len(data), draws))
    if status != 0 or pipe_status != 0:
        fail("status %d on a terminal, %d on a pipe" % (status, pipe_status))
    if draws < 3:
        fail("the progress line was not redrawn: %r" % data[:400])
    if b"/4 files" not in data or b" left" not in data:
        fail("the line shows no files of all or no time left: %r" % data[:400])
    for draw in data.split(b"\x1b[K"):
        line = draw.split(b"\r")[0].split(b"\n")[0]
        if b" files" in line and len(line) > 69:
            fail("a line wider than the terminal: %r" % line)
    screen = screen_of(data).replace("on-terminal", "OUT")
    piped = pipe_data.decode().replace("on-pipe", "OUT")
    # The lines of files done at once may come in either order.
    if sorted(screen.splitlines()) != sorted(piped.splitlines()):
        fail("the screen holds %r, a pipe gets %r" % (screen, piped))
    if b" files" in pipe_data or b"\x1b" in pipe_data:
        fail("progress reached a pipe")
    for name in "abcd":
        prefix = "done: in/%s.wav -> OUT/%s.wav (" % (name, name)
        if not any(line.startswith(prefix) for line in screen.splitlines()):
            fail("no whole line for %s.wav on the screen: %r" % (name, screen))

    # TERM=dumb: the same run, its lines as a pipe gets them, and not a byte of progress.
    status, data = run(work, "dumb", term="dumb")
    print("== TERM=dumb: status %d, %d bytes on the terminal" % (status, len(data)))
    if status != 0:
        fail("TERM=dumb: status %d" % status)
    dumb = screen_of(data).replace("dumb", "OUT")
    if not piped.strip() or sorted(dumb.splitlines()) != sorted(piped.splitlines()):
        fail("TERM=dumb: the screen holds %r, a pipe gets %r" % (dumb, piped))
    if b" files" in data or b"\x1b" in data:
        fail("TERM=dumb: progress drawn: %r" % data[:200])

if failures:
    sys.exit(1)
print("the folder's progress line shows on a terminal and leaves nothing behind")
