"""What a terminal shows after a program's bytes, for the tests of the progress lines."""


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
