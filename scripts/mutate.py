#!/usr/bin/env python3
"""Mutation testing: plants one small fault at a time in the sources and sees whether the tests
notice.

    python3 scripts/mutate.py [FILE...] [--count N] [--seed S] [--fast-only]
                              [--equivalent FILE] [--build-dir DIR] [--mutant ID]
                              [--dry-run]

FILE defaults to every src/folder/*.cpp and src/analysis/*.cpp but the *_windows.cpp ones. The
mutants (--count, 60 by default) are drawn at random among every mutable place of the files,
each file getting a share of them by its number of code lines. A mutant is one textual change:
a relational operator moved over its boundary or negated (< to <= or >=, == to !=, ...), && and
|| swapped, a ! removed, + and -, * and / swapped (also in +=, -=, *=, /=), a number raised by
one (0 becomes 1), true and false swapped, the value of a bool function's return negated, a
continue; or break; deleted, std::min and std::max swapped. Comments, string and character
literals, preprocessor lines and code inside #if blocks are left alone.

Each mutant is planted in the file, the build directory (build-mutate/ unless given; configured
Release with the tests when it is not yet) is rebuilt and the fast command is run (the
GoogleTest unit tests); when it passes, the whole command is run (the unit tests and the folder
program's end-to-end cases) unless --fast-only is given. The mutant does not compile, is caught
by the fast suite, caught only by the whole suite, or survives. The file is put back after
every mutant, also when the run is interrupted, and the script checks with git that it is
unchanged at the end; it refuses to start on a file with uncommitted changes, so that
`git checkout -- FILE` is always a safe way back should the script itself be killed.

A surviving mutant is printed with its diff: it shows a gap in the tests, or a change that
cannot alter what the program does (an equivalent mutant). The ids of the known equivalent
ones (path:line:column:kind, as printed) can be listed in a file given by --equivalent, one a
line, '#' starting a comment; they are left out of the caught ratio. The summary is a Markdown
table, printed and written to BUILD/mutants.md, and every mutant's result is written to
BUILD/mutants.json, with the logs of its build and tests in BUILD/mutant-logs/.

Only one mutant is built and tested at a time, in a single build directory. --mutant ID runs
the mutants given (a survivor again, once a test is added) instead of drawing; --dry-run
prints the mutants drawn, with their diffs, and builds nothing.
"""

import argparse
import bisect
import dataclasses
import difflib
import glob
import json
import os
import random
import re
import shlex
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

JOBS = 8
# With the standard library's checks, as the sanitized leg of the suite has them: an index past
# the end is caught there, and so here.
CONFIGURE = ("cmake -S . -B {build} -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "
             "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS")
BUILD = "cmake --build {build} -j {jobs}"
# The GoogleTest programs' tests are named Suite.Test (or Prefix/Suite.Test for the parametrized
# ones); every other test of tests/ is named after its folder (folder.album, e2e.silence,
# values.strided_scan, ...). The suites named Heavy* move gigabytes and carry the label heavy.
UNIT_TESTS = ("ctest --test-dir {build} -j {jobs} --no-tests=error "
              "-LE 'heavy|exhaustive|e2e|packaging|generated|windows-e2e' "
              "-E '^(folder|e2e|readme|packaging|values|text|driver|windows_e2e)\\.'")
FOLDER_CASES = "ctest --test-dir {build} -j {jobs} --no-tests=error -R '^folder\\.'"
FAST = UNIT_TESTS
WHOLE = UNIT_TESTS + " && " + FOLDER_CASES

# --- Reading C++ -------------------------------------------------------------------------------

PUNCTUATORS = sorted("""
<=> <<= >>= ... ->* :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= .* ##
{ } [ ] ( ) ; : , . ? ~ ! + - * / % ^ & | = < > #
""".split(), key=len, reverse=True)
STRING_PREFIXES = {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"}
CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype",
           "noexcept", "requires", "static_assert", "co_return", "co_await", "throw"}
SPECIFIERS = {"const", "noexcept", "override", "final", "mutable", "constexpr", "volatile", "&",
              "&&"}
NOT_TEMPLATE_NAMES = {"return", "and", "or", "not", "if", "while", "case", "throw", "co_return"}


@dataclasses.dataclass
class Token:
    kind: str  # "id", "num", "str", "punct"
    text: str
    start: int
    end: int
    space_before: bool
    space_after: bool = False
    conditional: bool = False  # inside an #if block


def tokenize(text):
    """The tokens of the code, without comments and preprocessor lines."""
    tokens = []
    i = 0
    n = len(text)
    at_line_start = True
    space = True
    depth = 0  # of #if blocks
    while i < n:
        c = text[i]
        if c == "\n":
            at_line_start = True
            space = True
            i += 1
            continue
        if c in " \t\r\f\v":
            space = True
            i += 1
            continue
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            space = True
            continue
        if c == "#" and at_line_start:
            # A directive runs to the end of the line, past escaped line ends.
            j = i
            while True:
                end = text.find("\n", j)
                if end < 0:
                    end = n
                    break
                if text[end - 1] == "\\" or text[end - 2:end] == "\\\r":
                    j = end + 1
                    continue
                break
            directive = re.match(r"#\s*(\w*)", text[i:end]).group(1)
            if directive in ("if", "ifdef", "ifndef"):
                depth += 1
            elif directive == "endif":
                depth = max(0, depth - 1)
            i = end
            continue
        at_line_start = False
        start = i
        if c.isalpha() or c == "_":
            while i < n and (text[i].isalnum() or text[i] == "_"):
                i += 1
            word = text[start:i]
            if i < n and text[i] in "\"'" and word in STRING_PREFIXES:
                i = skip_literal(text, i, raw="R" in word)
                kind = "str"
            else:
                kind = "id"
        elif c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            i += 1
            while i < n:
                d = text[i]
                if d in "eEpP" and i + 1 < n and text[i + 1] in "+-":
                    i += 2
                elif d.isalnum() or d in "_.":
                    i += 1
                elif d == "'" and i + 1 < n and text[i + 1].isalnum():
                    i += 1  # a digit separator
                else:
                    break
            kind = "num"
        elif c in "\"'":
            i = skip_literal(text, i, raw=False)
            kind = "str"
        else:
            for p in PUNCTUATORS:
                if text.startswith(p, i):
                    i += len(p)
                    break
            else:
                i += 1
            kind = "punct"
        tokens.append(Token(kind, text[start:i], start, i, space, conditional=depth > 0))
        space = False
    for k, token in enumerate(tokens):
        token.space_after = tokens[k + 1].space_before if k + 1 < len(tokens) else True
    return tokens


def skip_literal(text, i, raw):
    """The end of the string or character literal that opens at i, with its suffix."""
    quote = text[i]
    if raw and quote == '"':
        open_paren = text.index("(", i)
        delimiter = text[i + 1:open_paren]
        end = text.index(")" + delimiter + '"', open_paren) + len(delimiter) + 2
    else:
        j = i + 1
        while j < len(text) and text[j] != quote:
            if text[j] == "\\":
                j += 1
            elif text[j] == "\n":
                break
            j += 1
        end = j + 1
    while end < len(text) and (text[end].isalnum() or text[end] == "_"):
        end += 1  # a user-defined literal's suffix ("..."sv)
    return end


def template_brackets(tokens):
    """The indexes of the < and > (or >>) tokens that enclose template arguments: a < after a
    name whose match comes before anything that cannot stand in a template's arguments."""
    brackets = set()
    for k, token in enumerate(tokens):
        if token.text != "<" or k == 0:
            continue
        before = tokens[k - 1]
        if before.kind != "id" or before.text in NOT_TEMPLATE_NAMES:
            continue
        depth = 1
        parens = 0
        for j in range(k + 1, min(len(tokens), k + 80)):
            t = tokens[j].text
            if t in ("(", "["):
                parens += 1
            elif t in (")", "]"):
                parens -= 1
                if parens < 0:
                    break
            elif parens == 0 and t in (";", "{", "}", "&&", "||", "?", "==", "!=", "<=", ">=",
                                       "=", "+=", "-="):
                break
            elif parens == 0 and t == "<":
                depth += 1
            elif parens == 0 and t in (">", ">>"):
                depth -= len(t)
                if depth <= 0:
                    brackets.add(k)
                    brackets.add(j)
                    break
    return brackets


def matching_open(tokens, k, close, open_):
    """The index of the bracket that opens the one at k."""
    depth = 0
    for j in range(k, -1, -1):
        if tokens[j].text == close:
            depth += 1
        elif tokens[j].text == open_:
            depth -= 1
            if depth == 0:
                return j
    return None


def brace_kinds(tokens):
    """For every {, what it opens: "bool" for the body of a function or lambda declared to return
    bool, "lambda" for that of a lambda whose type is left to its returns, "function" for the
    body of another function, "block" for the rest."""
    kinds = {}
    for k, token in enumerate(tokens):
        if token.text == "{":
            kinds[k] = body_kind(tokens, k)
    return kinds


def body_kind(tokens, k):
    # Back to what ends the declarator: the parameters' ), or a lambda's ].
    j = k - 1
    while j >= 0 and k - j < 40 and tokens[j].text not in (")", "]", ";", "{", "}", "="):
        j -= 1
    if j < 0 or tokens[j].text not in (")", "]"):
        return "block"
    between = [t.text for t in tokens[j + 1:k]]
    trailing = None
    if "->" in between:
        trailing = between[between.index("->") + 1:]
        between = between[:between.index("->")]
    if any(t not in SPECIFIERS for t in between):
        return "block"  # if (x) return {...}; and the like
    if tokens[j].text == "]":
        return "lambda" if trailing is None else ("bool" if trailing == ["bool"] else "function")
    open_paren = matching_open(tokens, j, ")", "(")
    if open_paren is None or open_paren == 0:
        return "block"
    name = open_paren - 1
    if tokens[name].text in CONTROL or (tokens[name].text == "constexpr" and name > 0
                                        and tokens[name - 1].text == "if"):
        return "block"
    if tokens[name].text == "]":
        return "lambda" if trailing is None else ("bool" if trailing == ["bool"] else "function")
    if tokens[name].kind != "id":
        # operator==, operator(), operator[]
        for back in (1, 2):
            if name - back >= 0 and tokens[name - back].text == "operator":
                name -= back
                break
        else:
            return "block"
    if trailing is not None:
        return "bool" if trailing == ["bool"] else "function"
    # Back over a qualified name (Class::name, Class::~Class) to the return type.
    m = name - 1
    if m >= 0 and tokens[m].text == "~":
        m -= 1
    while m >= 1 and tokens[m].text == "::" and tokens[m - 1].kind == "id":
        m -= 2
    return "bool" if m >= 0 and tokens[m].text == "bool" else "function"


@dataclasses.dataclass
class Mutant:
    path: str
    line: int
    column: int
    kind: str
    start: int  # the characters replaced, in the file's text
    end: int
    replacement: str

    @property
    def id(self):
        return f"{self.path}:{self.line}:{self.column}:{self.kind}"


RELATIONAL = {
    "<": (("lt-le", "<="), ("lt-ge", ">=")),
    "<=": (("le-lt", "<"), ("le-gt", ">")),
    ">": (("gt-ge", ">="), ("gt-le", "<=")),
    ">=": (("ge-gt", ">"), ("ge-lt", "<")),
    "==": (("eq-ne", "!="),),
    "!=": (("ne-eq", "=="),),
}
ARITHMETIC = {
    "+": ("add-sub", "-"), "-": ("sub-add", "+"), "*": ("mul-div", "/"), "/": ("div-mul", "*"),
    "+=": ("add-assign-sub", "-="), "-=": ("sub-assign-add", "+="),
    "*=": ("mul-assign-div", "/="), "/=": ("div-assign-mul", "*="),
}
OPERANDS = {"id", "num", "str"}


def raised(text):
    """The number written one more, in the same notation, or None."""
    body = text.replace("'", "")
    match = re.fullmatch(r"(0[xX][0-9a-fA-F]+|0[bB][01]+|\d+)([uUlLzZ]*)", body)
    if match:
        digits, suffix = match.groups()
        width = len(digits) - 2  # 0x08 becomes 0x09
        if digits[:2] in ("0x", "0X"):
            hex_digits = f"{int(digits, 16) + 1:0{width}x}"
            if digits[2:].isupper() or digits[2:].isdigit():
                hex_digits = hex_digits.upper()
            return f"{digits[:2]}{hex_digits}{suffix}"
        if digits[:2] in ("0b", "0B"):
            return f"{digits[:2]}{int(digits, 2) + 1:0{width}b}{suffix}"
        if len(digits) > 1 and digits[0] == "0":
            return f"0{int(digits, 8) + 1:o}{suffix}"
        return f"{int(digits) + 1}{suffix}"
    match = re.fullmatch(r"((?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)([fFlL]?)", body)
    if match:
        number, suffix = match.groups()
        value = float(number) + 1
        if "e" not in number.lower() and value.is_integer() and abs(value) < 1e15:
            decimals = len(number.split(".")[1]) if "." in number else 0
            written = f"{value:.{max(1, decimals)}f}"
        else:
            written = repr(value)
            if "." not in written and "e" not in written:
                written += ".0"
        return written + suffix
    return None


def find_mutants(path, text):
    """Every mutant of one file, in the order of the text."""
    tokens = tokenize(text)
    templates = template_brackets(tokens)
    braces = brace_kinds(tokens)
    line_starts = [0] + [m.end() for m in re.finditer("\n", text)]

    def position(offset):
        lo, hi = 0, len(line_starts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if line_starts[mid] <= offset:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1, offset - line_starts[lo] + 1

    mutants = []

    def add(kind, start, end, replacement):
        line, column = position(start)
        mutants.append(Mutant(path, line, column, kind, start, end, replacement))

    stack = []  # the kinds of the open braces
    for k, token in enumerate(tokens):
        t = token.text
        if t == "{":
            stack.append(braces.get(k, "block"))
        elif t == "}" and stack:
            stack.pop()
        if token.conditional:
            continue
        before = tokens[k - 1] if k > 0 else None
        after = tokens[k + 1] if k + 1 < len(tokens) else None
        if before is not None and before.text == "operator":
            continue
        if t in RELATIONAL and k not in templates:
            for kind, replacement in RELATIONAL[t]:
                add(kind, token.start, token.end, replacement)
        elif t in ("&&", "||"):
            # With the pointer and reference marks set left, a logical && has space both sides;
            # T&& x does not.
            if t == "||" or (token.space_before and token.space_after):
                add("and-or" if t == "&&" else "or-and", token.start, token.end,
                    "||" if t == "&&" else "&&")
        elif t == "!":
            add("not-removed", token.start, token.end, "")
        elif t in ARITHMETIC:
            # Binary operators only, written with space both sides (unary -x, *p, T* p are not);
            # + and += next to a string literal join strings.
            if not (token.space_before and token.space_after):
                continue
            if before is None or after is None:
                continue
            if t in ("+", "-", "*", "/") and before.kind not in OPERANDS and before.text not in (
                    ")", "]"):
                continue
            if t in ("+", "+=") and (before.kind == "str" or after.kind == "str"):
                continue
            kind, replacement = ARITHMETIC[t]
            add(kind, token.start, token.end, replacement)
        elif token.kind == "num":
            replacement = raised(t)
            if replacement is not None:
                add("const-raised", token.start, token.end, replacement)
        elif t in ("true", "false"):
            add("true-false" if t == "true" else "false-true", token.start, token.end,
                "false" if t == "true" else "true")
        elif t in ("continue", "break") and after is not None and after.text == ";":
            add(t + "-removed", token.start, after.end, "{}")
        elif t in ("min", "max") and before is not None and before.text == "::" and k >= 2 and \
                tokens[k - 2].text in ("std", "ranges"):
            add("min-max" if t == "min" else "max-min", token.start, token.end,
                "max" if t == "min" else "min")
        elif t == "return":
            function = next((kind for kind in reversed(stack) if kind != "block"), None)
            if function not in ("bool", "lambda"):
                continue
            j = k + 1
            depth = 0
            while j < len(tokens):
                x = tokens[j].text
                if x in ("(", "[", "{"):
                    depth += 1
                elif x in (")", "]", "}"):
                    depth -= 1
                elif x == ";" and depth == 0:
                    break
                j += 1
            expression = tokens[k + 1:j]
            if not expression or j >= len(tokens) or expression[0].text == "{":
                continue
            if len(expression) == 1 and expression[0].text in ("true", "false"):
                continue  # the swap of true and false covers it
            if function == "lambda" and not boolean(tokens, k + 1, j, templates):
                continue
            start, end = expression[0].start, expression[-1].end
            add("return-negated", start, end, "!(" + text[start:end] + ")")
    return mutants


def boolean(tokens, first, end, templates):
    """Whether the expression tokens[first:end] reads as a bool: a comparison, a logical
    operator or a ! outside any brackets, and no ?: choosing between other values."""
    depth = 0
    found = tokens[first].text == "!"
    for j in range(first, end):
        t = tokens[j].text
        if t in ("(", "[", "{"):
            depth += 1
        elif t in (")", "]", "}"):
            depth -= 1
        elif depth == 0 and t == "?":
            return False
        elif depth == 0 and (t in ("||", "&&") or t in RELATIONAL and j not in templates):
            found = True
    return found


def code_lines(text):
    """The number of lines that hold code."""
    line_starts = [0] + [m.end() for m in re.finditer("\n", text)]
    return len({bisect.bisect_right(line_starts, token.start) for token in tokenize(text)})


def mutated(text, mutant):
    return text[:mutant.start] + mutant.replacement + text[mutant.end:]


def diff_of(text, mutant):
    return "".join(difflib.unified_diff(
        text.splitlines(keepends=True), mutated(text, mutant).splitlines(keepends=True),
        "a/" + mutant.path, "b/" + mutant.path, n=2))


def draw(files, count, rng):
    """count mutants among those of the files, each file's share by its code lines (the largest
    remainders round), uniformly within a file."""
    shares = {}
    remaining = {path: list(sites) for path, (sites, _) in files.items() if sites}
    left = min(count, sum(len(s) for s in remaining.values()))
    while left > 0 and remaining:
        weights = {path: files[path][1] for path in remaining}
        total = sum(weights.values()) or 1
        exact = {path: left * w / total for path, w in weights.items()}
        give = {path: int(e) for path, e in exact.items()}
        order = sorted(remaining, key=lambda p: (-(exact[p] - give[p]), rng.random()))
        for path in order[:left - sum(give.values())]:
            give[path] += 1
        for path in list(remaining):
            taken = min(give[path], len(remaining[path]))
            chosen = rng.sample(remaining[path], taken)
            shares.setdefault(path, []).extend(chosen)
            for m in chosen:
                remaining[path].remove(m)
            left -= taken
            if not remaining[path]:
                del remaining[path]
    drawn = [m for path in files for m in sorted(shares.get(path, []), key=lambda m: m.start)]
    return drawn


# --- Running -----------------------------------------------------------------------------------


class Interrupted(Exception):
    pass


def run(command, timeout, log):
    """Runs a shell command in a session of its own, its output to log; the exit status (None on
    timeout) and the seconds it took. The whole session is ended on a timeout or an interrupt."""
    log.write(f"$ {command}\n")
    log.flush()
    began = time.monotonic()
    process = subprocess.Popen(["bash", "-c", command], cwd=ROOT, stdout=log,
                               stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        status = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        end_session(process)
        status = None
        log.write(f"\n(timed out after {timeout} s)\n")
    except BaseException:
        end_session(process)
        raise
    seconds = time.monotonic() - began
    log.write(f"\n(status {status}, {seconds:.1f} s)\n")
    log.flush()
    return status, seconds


def run_once_more(command, timeout, log):
    """run, and once more when the shell was killed by a signal that did not come from here: the
    machine is shared, and something else may end it. Killed again, the mutant did it."""
    status, seconds = run(command, timeout, log)
    if status is not None and status < 0:
        log.write(f"(killed by signal {-status}; once more)\n")
        status, seconds = run(command, timeout, log)
    return status, seconds


def end_session(process):
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    except ProcessLookupError:
        pass


def failed_tests(log_path, since):
    """The names of the tests that ctest lists as failed in the log, after offset since."""
    with open(log_path, encoding="utf-8", errors="replace") as log:
        log.seek(since)
        text = log.read()
    names = re.findall(r"^\s*\d+ - (\S+) \(", text.split("The following tests FAILED:")[-1],
                       re.MULTILINE) if "The following tests FAILED:" in text else []
    return names


def discovery_failed(log_path):
    with open(log_path, encoding="utf-8", errors="replace") as log:
        return "Error running test executable" in log.read()


def git(*arguments):
    return subprocess.run(["git", *arguments], cwd=ROOT, capture_output=True, text=True)


def write(path, data):
    """Replaces the file's bytes at once, keeping its mode."""
    full = os.path.join(ROOT, path)
    temporary = full + ".mutate-tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.chmod(temporary, os.stat(full).st_mode & 0o7777)
    os.replace(temporary, full)


def restore(path, original):
    """Puts the file back; a second Ctrl-C cannot cut this short."""
    previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        write(path, original)
    finally:
        signal.signal(signal.SIGINT, previous)


def on_terminate(signum, frame):
    raise KeyboardInterrupt


# --- Report ------------------------------------------------------------------------------------

STATUSES = ("not-compiling", "caught-fast", "caught-whole", "survived", "equivalent")


def ratio(part, whole):
    return f"{part}/{whole} ({100 * part / whole:.0f}%)" if whole else f"{part}/0"


def summary(results, paths, fast_only):
    rows = []
    header = ["File", "Planted", "Not compiling", "Caught (fast)",
              "Caught only (whole)", "Survived", "Equivalent", "Caught ratio", "Fast ratio",
              "Fast suite s"]
    rows.append("| " + " | ".join(header) + " |")
    rows.append("|" + "|".join([":---"] + ["---:"] * (len(header) - 1)) + "|")
    totals = {s: 0 for s in STATUSES}
    fast_seconds = []

    def row(name, counts, seconds):
        planted = sum(counts.values())
        compiling = planted - counts["not-compiling"] - counts["equivalent"]
        caught = counts["caught-fast"] + counts["caught-whole"]
        mean = f"{sum(seconds) / len(seconds):.1f}" if seconds else "-"
        whole = "-" if fast_only else str(counts["caught-whole"])
        return ("| " + " | ".join([
            name, str(planted), str(counts["not-compiling"]), str(counts["caught-fast"]), whole,
            str(counts["survived"]), str(counts["equivalent"]), ratio(caught, compiling),
            ratio(counts["caught-fast"], compiling), mean]) + " |")

    for path in paths:
        mine = [r for r in results if r["file"] == path]
        if not mine:
            continue
        counts = {s: sum(1 for r in mine if r["status"] == s) for s in STATUSES}
        seconds = [r["fast_seconds"] for r in mine if r["fast_seconds"] is not None]
        for s in STATUSES:
            totals[s] += counts[s]
        fast_seconds += seconds
        rows.append(row(f"`{path}`", counts, seconds))
    rows.append(row("**Total**", totals, fast_seconds))
    return "\n".join(rows)


def mutant_lines(results):
    lines = ["| Mutant | Result | Build s | Fast s | Whole s | Failed tests |",
             "|:---|:---|---:|---:|---:|:---|"]

    def seconds(value):
        return "-" if value is None else f"{value:.1f}"

    for r in results:
        failed = r["failed_tests"]
        shown = ", ".join(failed[:3]) + (f", and {len(failed) - 3} more" if len(failed) > 3 else "")
        if r["timed_out"]:
            shown = (shown + "; " if shown else "") + "timed out"
        lines.append(f"| `{r['id']}` | {r['status']} | {seconds(r['build_seconds'])} | "
                     f"{seconds(r['fast_seconds'])} | {seconds(r['whole_seconds'])} | {shown} |")
    return "\n".join(lines)


# --- Main --------------------------------------------------------------------------------------


def default_files():
    found = []
    for pattern in ("src/folder/*.cpp", "src/analysis/*.cpp"):
        found += sorted(p for p in glob.glob(pattern, root_dir=ROOT)
                        if not p.endswith("_windows.cpp"))
    return found


def read_equivalent(path):
    known = set()
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            line = line.split("#", 1)[0].strip()
            if line:
                known.add(line)
    return known


def main():
    parser = argparse.ArgumentParser(
        description="Plants one fault at a time in the sources and sees whether the tests "
        "notice.", formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="The commands may hold {build} and {jobs}, which become the build directory and "
        "--jobs.")
    parser.add_argument("files", nargs="*", help="the sources to mutate, relative to the "
                        "repository (default: src/folder/*.cpp and src/analysis/*.cpp but "
                        "*_windows.cpp)")
    parser.add_argument("--count", type=int, default=60, help="mutants to plant (default 60)")
    parser.add_argument("--seed", type=int, help="the random seed (default: a new one, printed)")
    parser.add_argument("--build-dir", default="build-mutate", help="default build-mutate")
    parser.add_argument("--jobs", type=int, default=JOBS, help=f"default {JOBS}")
    parser.add_argument("--configure", default=CONFIGURE,
                        help="run when the build directory has no CMakeCache.txt")
    parser.add_argument("--build", default=BUILD, help=f"default: {BUILD}")
    parser.add_argument("--fast", default=FAST, help="the fast tests (default: the GoogleTest "
                        "unit tests)")
    parser.add_argument("--whole", default=WHOLE, help="the whole tests (default: the unit tests "
                        "and ctest -R '^folder\\.')")
    parser.add_argument("--build-timeout", type=float, default=900, help="seconds (default 900)")
    parser.add_argument("--fast-timeout", type=float, default=300, help="seconds (default 300)")
    parser.add_argument("--whole-timeout", type=float, default=1800,
                        help="seconds (default 1800)")
    parser.add_argument("--fast-only", action="store_true",
                        help="run the fast tests only; a mutant they miss survives")
    parser.add_argument("--equivalent", metavar="FILE",
                        help="ids of known equivalent mutants, one a line")
    parser.add_argument("--mutant", action="append", metavar="ID",
                        help="run this mutant (path:line:column:kind) instead of drawing any; "
                        "may be given again")
    parser.add_argument("--dry-run", action="store_true",
                        help="print the mutants drawn and their diffs, build nothing")
    arguments = parser.parse_args()

    paths = arguments.files or default_files()
    if arguments.files:
        paths = [os.path.relpath(os.path.abspath(p), ROOT) for p in paths]
    originals = {}
    files = {}
    for path in paths:
        with open(os.path.join(ROOT, path), "rb") as source:
            originals[path] = source.read()
        text = originals[path].decode("utf-8")
        files[path] = (find_mutants(path, text), code_lines(text))
    texts = {path: data.decode("utf-8") for path, data in originals.items()}

    seed = arguments.seed if arguments.seed is not None else random.SystemRandom().randrange(
        1 << 31)
    rng = random.Random(seed)
    sites = sum(len(s) for s, _ in files.values())
    if arguments.mutant:
        by_id = {m.id: m for s, _ in files.values() for m in s}
        missing = [i for i in arguments.mutant if i not in by_id]
        if missing:
            print("error: no such mutant: " + ", ".join(missing), file=sys.stderr)
            return 2
        drawn = [by_id[i] for i in arguments.mutant]
        print(f"{len(drawn)} mutants given of {sites} in {len(paths)} files", flush=True)
    else:
        drawn = draw(files, arguments.count, rng)
        print(f"{len(drawn)} mutants drawn with seed {seed} from {sites} in {len(paths)} files "
              f"(again: --seed {seed} --count {arguments.count})", flush=True)

    known = read_equivalent(arguments.equivalent) if arguments.equivalent else set()
    all_ids = {m.id for s, _ in files.values() for m in s}
    for stale in sorted(known - all_ids):
        print(f"warning: {stale} of {arguments.equivalent} is no mutant of these files",
              file=sys.stderr)

    if arguments.dry_run:
        for number, mutant in enumerate(drawn, 1):
            print(f"\n[{number}] {mutant.id}\n{diff_of(texts[mutant.path], mutant)}", end="")
        return 0

    dirty = [p for p in paths if git("diff", "--quiet", "HEAD", "--", p).returncode != 0]
    if dirty:
        print("error: uncommitted changes in " + ", ".join(dirty) +
              "; commit or stash them first", file=sys.stderr)
        return 2

    build_dir = arguments.build_dir
    quoted = shlex.quote(build_dir)

    def command(template):
        return template.replace("{build}", quoted).replace("{jobs}", str(arguments.jobs))

    logs = os.path.join(ROOT, build_dir, "mutant-logs")
    os.makedirs(logs, exist_ok=True)
    signal.signal(signal.SIGTERM, on_terminate)

    results = []
    interrupted = False
    began = time.monotonic()  # again once the baseline is done
    try:
        with open(os.path.join(logs, "baseline.log"), "w", encoding="utf-8") as log:
            if not os.path.exists(os.path.join(ROOT, build_dir, "CMakeCache.txt")):
                print(f"Configuring {build_dir}", flush=True)
                status, _ = run(command(arguments.configure), arguments.build_timeout, log)
                if status != 0:
                    print(f"error: configuring failed, see {log.name}", file=sys.stderr)
                    return 2
            status, build_seconds = run_once_more(command(arguments.build),
                                                  arguments.build_timeout, log)
            if status != 0:
                print(f"error: the unchanged sources do not build, see {log.name}",
                      file=sys.stderr)
                return 2
            status, fast_seconds = run_once_more(command(arguments.fast),
                                                 arguments.fast_timeout, log)
            if status != 0:
                print(f"error: the fast tests fail without a mutant, see {log.name}",
                      file=sys.stderr)
                return 2
            baseline = f"baseline: build {build_seconds:.1f} s, fast tests {fast_seconds:.1f} s"
            if not arguments.fast_only:
                status, whole_seconds = run_once_more(command(arguments.whole),
                                                      arguments.whole_timeout, log)
                if status != 0:
                    print(f"error: the whole tests fail without a mutant, see {log.name}",
                          file=sys.stderr)
                    return 2
                baseline += f", whole tests {whole_seconds:.1f} s"
            print(baseline, flush=True)
        began = time.monotonic()

        for number, mutant in enumerate(drawn, 1):
            result = {
                "id": mutant.id, "file": mutant.path, "line": mutant.line,
                "column": mutant.column, "kind": mutant.kind,
                "original": texts[mutant.path][mutant.start:mutant.end],
                "replacement": mutant.replacement, "diff": diff_of(texts[mutant.path], mutant),
                "status": None, "build_seconds": None, "fast_seconds": None,
                "whole_seconds": None, "timed_out": False, "failed_tests": [],
                "listed_equivalent": mutant.id in known,
            }
            log_path = os.path.join(logs, f"{number:04d}.log")
            result["log"] = os.path.relpath(log_path, ROOT)
            try:
                write(mutant.path, mutated(texts[mutant.path], mutant).encode("utf-8"))
                with open(log_path, "w", encoding="utf-8") as log:
                    log.write(f"{mutant.id}\n{result['diff']}\n")
                    status, result["build_seconds"] = run_once_more(
                        command(arguments.build), arguments.build_timeout, log)
                    if status != 0 and discovery_failed(log_path):
                        # A test program that fails when asked for its tests at the end of the
                        # build (gtest_discover_tests) fails every one of them.
                        result["status"] = "caught-fast"
                        result["failed_tests"] = ["(test discovery)"]
                    elif status != 0:
                        result["status"] = "not-compiling"
                    else:
                        offset = log.tell()
                        status, result["fast_seconds"] = run_once_more(
                            command(arguments.fast), arguments.fast_timeout, log)
                        if status != 0:
                            result["status"] = "caught-fast"
                        elif not arguments.fast_only:
                            status, result["whole_seconds"] = run_once_more(
                                command(arguments.whole), arguments.whole_timeout, log)
                            if status != 0:
                                result["status"] = "caught-whole"
                        if result["status"] is None:
                            result["status"] = "survived"
                        else:
                            result["timed_out"] = status is None
                            result["failed_tests"] = failed_tests(log_path, offset)
                            if status is not None and status < 0:
                                result["failed_tests"].append(f"(killed by signal {-status})")
            finally:
                restore(mutant.path, originals[mutant.path])
            if result["status"] == "survived" and mutant.id in known:
                result["status"] = "equivalent"
            elif mutant.id in known and result["status"] in ("caught-fast", "caught-whole"):
                print(f"warning: {mutant.id} is listed as equivalent but the tests caught it",
                      file=sys.stderr)
            results.append(result)
            took = ", ".join(f"{name} {result[name + '_seconds']:.1f} s"
                             for name in ("build", "fast", "whole")
                             if result[name + "_seconds"] is not None)
            print(f"[{number}/{len(drawn)}] {mutant.id}: {result['status']} ({took})",
                  flush=True)
    except KeyboardInterrupt:
        interrupted = True
        print("\ninterrupted; the report holds the mutants done", file=sys.stderr)
    finally:
        for path in paths:
            with open(os.path.join(ROOT, path), "rb") as source:
                if source.read() != originals[path]:
                    restore(path, originals[path])
    elapsed = time.monotonic() - began

    unchanged = True
    for path in paths:
        if git("diff", "--quiet", "HEAD", "--", path).returncode != 0:
            print(f"error: {path} differs from HEAD after the run", file=sys.stderr)
            unchanged = False

    if not interrupted and results:
        # Leaves the build directory built from the sources as they are.
        with open(os.path.join(logs, "final.log"), "w", encoding="utf-8") as log:
            run(command(arguments.build), arguments.build_timeout, log)

    survivors = [r for r in results if r["status"] == "survived"]
    if survivors:
        print(f"\n{len(survivors)} survived" +
              (" the fast tests" if arguments.fast_only else "") +
              "; a gap in the tests, or equivalent (add the id to the --equivalent file):")
        for r in survivors:
            print(f"\n{r['id']}\n{r['diff']}", end="")

    table = summary(results, paths, arguments.fast_only)
    caught = sum(1 for r in results if r["status"] in ("caught-fast", "caught-whole"))
    fast = sum(1 for r in results if r["status"] == "caught-fast")
    counted = sum(1 for r in results if r["status"] not in ("not-compiling", "equivalent"))
    per_mutant = elapsed / len(results) if results else 0
    notes = [
        f"Seed {seed}; {len(results)} of {len(drawn)} mutants run in {elapsed:.0f} s "
        f"({per_mutant:.1f} s a mutant)" + ("; interrupted" if interrupted else "") +
        (", the fast tests only" if arguments.fast_only else "") + ".",
        f"Caught by the fast tests: {ratio(fast, counted)} of the mutants that compile and are "
        "not known equivalent." if arguments.fast_only else
        f"Caught: {ratio(caught, counted)} of the mutants that compile and are not known "
        f"equivalent; by the fast tests {ratio(fast, counted)}.",
    ]
    markdown = table + "\n\n" + "\n".join(notes) + "\n\n" + mutant_lines(results) + "\n"
    print("\n" + markdown, end="")
    with open(os.path.join(ROOT, build_dir, "mutants.md"), "w", encoding="utf-8") as out:
        out.write(markdown)
    report = {
        "seed": seed, "count": arguments.count, "files": paths,
        "commit": git("rev-parse", "HEAD").stdout.strip(), "fast_only": arguments.fast_only,
        "commands": {"build": command(arguments.build), "fast": command(arguments.fast),
                     "whole": None if arguments.fast_only else command(arguments.whole)},
        "seconds": round(elapsed, 1), "interrupted": interrupted, "mutants": results,
    }
    with open(os.path.join(ROOT, build_dir, "mutants.json"), "w", encoding="utf-8") as out:
        json.dump(report, out, indent=2)
        out.write("\n")
    print(f"\nWritten: {build_dir}/mutants.md, {build_dir}/mutants.json")
    if not unchanged:
        return 2
    return 130 if interrupted else 0


if __name__ == "__main__":
    sys.exit(main())
