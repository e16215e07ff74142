"""What a terminal shows after a program's bytes, for the tests of the progress lines, and the
two ends of such a terminal."""

import fcntl
import os
import pty
import select
import struct
import termios
import time


def open_terminal(columns, on_terminal=True):
    """A pseudo-terminal of 24 rows and `columns` columns, or a pipe when not `on_terminal`:
    (the end to read, the end to give the program)."""
    master, slave = pty.openpty() if on_terminal else os.pipe()
    if on_terminal:
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    return master, slave


def read_all(master, seconds, on_data=None):
    """Everything that comes from `master` until the program's end closes it or `seconds` pass,
    calling on_data(bytes so far) after each read and each tenth of a second."""
    data = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's other end is closed: EIO
                chunk = b""
            if not chunk:
                break
            data += chunk
        if on_data:
            on_data(data)
    return data


def screen_of(data):
    """What a terminal shows after these bytes: carriage return, ESC [ K and line feeds
    interpreted, the lines without their trailing blanks."""
    lines, line, column, at = [], [], 0, 0
    text = data.decode("utf-8", "replace")
    while at < len(text):
        c = text[at]
        if text.startswith("\x1b[K", at):
            del line[column:]
            at += 3
            continue
        if c == "\r":
            column = 0
        elif c == "\n":
            lines.append("".join(line).rstrip())
            line, column = [], 0
        else:
            if column < len(line):
                line[column] = c
            else:
                line.append(c)
            column += 1
        at += 1
    if "".join(line).strip():
        lines.append("".join(line).rstrip())
    return "\n".join(lines) + ("\n" if lines else "")
