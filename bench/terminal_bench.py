#!/usr/bin/env python3
"""Terminal figures of quad3 beside a small ncurses program drawing the same
introduction screen, both run in an 80 x 25 pseudo-terminal as a user's
terminal would run them.

Every byte the programs write is read from the pseudo-terminal's master side
in a tight loop that only timestamps and stores it; what the bytes show is
decided afterwards by replaying them into a terminal emulator (libvterm), so
checking never delays a timestamp. A screen counts as complete at the read
that made the emulated display equal the expected screen (tests/fixtures).
"""

import argparse
import ctypes
import ctypes.util
import fcntl
import os
import re
import select
import statistics
import struct
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
# Bytes that still arrive this long after a screen matched belong to it.
QUIET_SECONDS = 0.03
# An echo is one write; a second one this soon after would still be caught.
ECHO_QUIET_SECONDS = 0.01
SCREEN_TIMEOUT_SECONDS = 5.0
ENV = {
    "TERM": "xterm-256color",
    "LANG": "C.UTF-8",
    "PATH": "/usr/bin:/bin",
    "HOME": os.environ.get("HOME", "/"),
}


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


# --- the emulated display --------------------------------------------------


class _Pos(ctypes.Structure):
    _fields_ = [("row", ctypes.c_int), ("col", ctypes.c_int)]


class VirtualTerminal:
    """libvterm through ctypes: bytes in, characters and cursor out."""

    _lib = None

    def __init__(self):
        if VirtualTerminal._lib is None:
            lib = ctypes.CDLL(ctypes.util.find_library("vterm") or "libvterm.so.0")
            lib.vterm_new.restype = ctypes.c_void_p
            lib.vterm_new.argtypes = [ctypes.c_int, ctypes.c_int]
            lib.vterm_free.argtypes = [ctypes.c_void_p]
            lib.vterm_set_utf8.argtypes = [ctypes.c_void_p, ctypes.c_int]
            lib.vterm_obtain_screen.restype = ctypes.c_void_p
            lib.vterm_obtain_screen.argtypes = [ctypes.c_void_p]
            lib.vterm_obtain_state.restype = ctypes.c_void_p
            lib.vterm_obtain_state.argtypes = [ctypes.c_void_p]
            lib.vterm_screen_reset.argtypes = [ctypes.c_void_p, ctypes.c_int]
            lib.vterm_input_write.restype = ctypes.c_size_t
            lib.vterm_input_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
            lib.vterm_screen_get_cell.argtypes = [ctypes.c_void_p, _Pos, ctypes.c_void_p]
            lib.vterm_state_get_cursorpos.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Pos)]
            VirtualTerminal._lib = lib
        lib = VirtualTerminal._lib
        self._vt = lib.vterm_new(ROWS, COLUMNS)
        lib.vterm_set_utf8(self._vt, 1)
        self._screen = lib.vterm_obtain_screen(self._vt)
        self._state = lib.vterm_obtain_state(self._vt)
        lib.vterm_screen_reset(self._screen, 1)
        # Larger than any libvterm's VTermScreenCell; chars[0] comes first.
        self._cell = ctypes.create_string_buffer(256)

    def __del__(self):
        if self._vt:
            VirtualTerminal._lib.vterm_free(self._vt)

    def feed(self, data):
        VirtualTerminal._lib.vterm_input_write(self._vt, data, len(data))

    def at(self, row, column):
        VirtualTerminal._lib.vterm_screen_get_cell(self._screen, _Pos(row - 1, column - 1),
                                                   self._cell)
        code = struct.unpack_from("I", self._cell.raw)[0]
        return " " if code == 0 else chr(code)

    def row_text(self, row):
        return "".join(self.at(row, column) for column in range(1, COLUMNS + 1))

    def cursor(self):
        pos = _Pos()
        VirtualTerminal._lib.vterm_state_get_cursorpos(self._state, ctypes.byref(pos))
        return pos.row + 1, pos.col + 1

    def shows(self, rows):
        return all(self.row_text(r + 1) == rows[r] for r in range(ROWS))


# --- expected screens ------------------------------------------------------


class Fixture:
    """A whole-screen fixture: 25 rows of text, then the model's cursor."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        self.rows = [line.ljust(COLUMNS) for line in lines[:ROWS]]
        match = re.search(r"cursor: row (\d+), column (\d+), (visible|hidden), shape (\d+)-(\d+)",
                          "\n".join(lines[ROWS:]))
        self.cursor = (int(match.group(1)), int(match.group(2)))
        self.cursor_visible = match.group(3) == "visible"
        self.shape = (int(match.group(4)), int(match.group(5)))

    def with_text(self, row, column, text):
        copy = object.__new__(Fixture)
        copy.__dict__.update(self.__dict__)
        copy.rows = list(self.rows)
        line = copy.rows[row - 1]
        copy.rows[row - 1] = line[:column - 1] + text + line[column - 1 + len(text):]
        return copy


# --- the least bytes a screen can be drawn with ----------------------------


def _csi(count):
    """ESC [ count and a final byte, with a count of 1 left out."""
    return 3 + (len(str(count)) if count != 1 else 0)


def _cup(row, column):
    """ESC [ row ; column H, with the defaults left out where they may be."""
    if row == 1 and column == 1:
        return 3
    if column == 1:
        return 3 + len(str(row))
    return 4 + len(str(row)) + len(str(column))


def _utf8_length(ch):
    return len(ch.encode("utf-8"))


def _forward(row_text, start, end):
    """Cheapest move right on one row: CUF, or writing the cells over again."""
    through = sum(_utf8_length(ch) for ch in row_text[start - 1:end - 1])
    return min(_csi(end - start), through)  # CUF, or through


def _horizontal(row_text, start, end):
    if start == end:
        return 0
    best = min(_csi(end), 1 + _forward(row_text, 1, end))  # CHA, or CR and on
    if end > start:
        best = min(best, _forward(row_text, start, end))
    else:
        best = min(best, start - end, _csi(start - end))  # BS each, CUB
    return best


def _vertical(start, end):
    if start == end:
        return 0
    vpa = 3 + len(str(end))
    if end > start:
        return min(end - start, _csi(end - start), vpa)  # LF each, CUD, VPA
    return min(_csi(start - end), vpa)  # CUU, VPA


def cheapest_move(at, to, rows):
    """From the cursor `at` (None: unknown) to cell `to`, on a display showing `rows`."""
    if at == to:
        return 0
    best = _cup(*to)
    if at is not None:
        best = min(best, _vertical(at[0], to[0]) + _horizontal(rows[to[0] - 1], at[1], to[1]))
    return best


def least_bytes(before, after, cleared, cursor_before, at=None):
    """The fewest bytes that take a display showing `before` to `after`.

    The changed cells are written once each, top to bottom and left to right,
    as their UTF-8 bytes; between them the cheapest single move (CUP, or
    LF/CUD/CUU/VPA then CR/BS/CUF/CUB/CHA, or writing unchanged cells over
    again), starting from `at` (None: unknown). A screen that begins with a
    clear adds ED (ESC [ 2 J). The cursor then goes where the screen leaves it
    and changes visibility (DECTCEM) and shape (DECSCUSR) where that differs.
    """
    total = 4 if cleared else 0
    shown = [" " * COLUMNS] * ROWS if cleared else before.rows
    for row in range(1, ROWS + 1):
        for column in range(1, COLUMNS + 1):
            glyph = after.rows[row - 1][column - 1]
            if glyph == shown[row - 1][column - 1]:
                continue
            total += cheapest_move(at, (row, column), after.rows) + _utf8_length(glyph)
            at = (row, min(column + 1, COLUMNS))
    visible_before, shape_before = cursor_before
    if after.cursor_visible:
        total += cheapest_move(at, after.cursor, after.rows)
        if after.shape != shape_before:
            total += 5  # ESC [ n SP q
    if after.cursor_visible != visible_before:
        total += 6  # ESC [ ? 25 h / l
    return total


# --- running a program in a pseudo-terminal --------------------------------


class Session:
    """One program in an 80 x 25 pseudo-terminal, every read timestamped."""

    def __init__(self, argv):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        # posix_spawn (a vfork underneath) rather than fork: the exec then does
        # not first tear down a copy of this interpreter, which would count as
        # start-up. In the new session the terminal opened first becomes the
        # controlling one, as under a shell.
        slave_path = os.ttyname(slave)
        os.close(slave)
        actions = [(os.POSIX_SPAWN_OPEN, 0, slave_path, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1),
                   (os.POSIX_SPAWN_DUP2, 0, 2)]
        self.exec_ns = now_ns()
        pid = os.posix_spawn(argv[0], argv, ENV, file_actions=actions, setsid=True)
        self.pid = pid
        self.master = master
        self.terminal = VirtualTerminal()
        self.ended = False
        self.status = None
        # What the last await_screen read.
        self.last_bytes = b""

    def type(self, data):
        sent = now_ns()
        os.write(self.master, data)
        return sent

    def _read_chunks(self, done, timeout, quiet=QUIET_SECONDS):
        """Reads until `done` holds of the bytes so far, then until `quiet` seconds pass silent."""
        chunks = []
        received = bytearray()
        deadline = time.monotonic() + timeout
        quiet_from = None
        while True:
            limit = deadline if quiet_from is None else quiet_from + quiet
            left = limit - time.monotonic()
            if left <= 0:
                return chunks, quiet_from is not None
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:  # EIO: the program has gone and closed the terminal
                data = b""
            stamp = now_ns()
            if not data:
                self.ended = True
                return chunks, True
            chunks.append((stamp, data))
            received += data
            if quiet_from is not None or done(received):
                quiet_from = time.monotonic()

    def await_screen(self, shows, hint, quiet=QUIET_SECONDS):
        """Waits until the display satisfies `shows`; returns (time of that read, bytes).

        `hint` is a cheap test of the raw bytes that tells the reading loop
        when to start waiting for silence; `shows` is then decided on the
        emulated display, read by read, afterwards.
        """
        chunks, _ = self._read_chunks(hint, SCREEN_TIMEOUT_SECONDS, quiet)
        self.last_bytes = b"".join(data for _, data in chunks)
        completed = None
        for stamp, data in chunks:
            self.terminal.feed(data)
            if completed is None and shows(self.terminal):
                completed = stamp
        if completed is None and shows(self.terminal):
            completed = chunks[-1][0] if chunks else now_ns()
        if completed is None:
            raise RuntimeError("screen never completed; last display:\n" +
                               "\n".join(self.terminal.row_text(r).rstrip()
                                         for r in range(1, ROWS + 1)))
        return completed, sum(len(data) for _, data in chunks)

    def cpu_ns(self):
        """CPU time of every thread so far, from the scheduler's nanosecond counters."""
        total = 0
        for task in os.listdir(f"/proc/{self.pid}/task"):
            with open(f"/proc/{self.pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        return total

    def peak_resident_kib(self):
        with open(f"/proc/{self.pid}/status") as f:
            return int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))

    def finish(self, key):
        """Sends `key`, reads to the end, and returns (bytes read, exit status)."""
        if not self.ended:
            os.write(self.master, key)
        chunks, _ = self._read_chunks(lambda _: False, SCREEN_TIMEOUT_SECONDS)
        for _, data in chunks:
            self.terminal.feed(data)
        if not self.ended:
            self.kill()
            raise RuntimeError(f"{self.pid} did not end after {key!r}")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        self.status = os.waitstatus_to_exitcode(status)
        return sum(len(data) for _, data in chunks), self.status

    def kill(self):
        try:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        except OSError:
            pass


# --- the measurements ------------------------------------------------------


QUESTION = b"WOULD YOU LIKE TO USE THE PROGRAM  Y or N"


class Bench:
    def __init__(self, args):
        self.args = args
        fixtures = args.fixtures
        self.introduction = Fixture(os.path.join(fixtures, "introduction.txt"))
        self.entry = Fixture(os.path.join(fixtures, "entry.txt"))
        self.results = Fixture(os.path.join(fixtures, "results_14_2.txt"))
        self.farewell = Fixture(os.path.join(fixtures, "farewell.txt"))
        self.typed = self.entry.with_text(4, 63, "14.2")
        self.typed.cursor = (4, 67)

    def shows(self, fixture):
        return lambda terminal: terminal.shows(fixture.rows)

    def start(self, argv):
        """A fresh session up to its complete introduction: (session, µs, bytes)."""
        session = Session(argv)
        try:
            done, count = session.await_screen(self.shows(self.introduction),
                                               lambda b: QUESTION in b)
        except Exception:
            session.kill()
            raise
        return session, (done - session.exec_ns) / 1000, count

    def startup_runs(self, programs):
        """Start-up of each program, interleaved run by run so drift hits all alike."""
        times = {name: [] for name in programs}
        counts = {name: [] for name in programs}
        for run in range(self.args.warmup + self.args.runs):
            for name, (argv, exit_key) in programs.items():
                session, micros, count = self.start(argv)
                try:
                    session.finish(exit_key)
                except Exception:
                    session.kill()
                    raise
                if run >= self.args.warmup:
                    times[name].append(micros)
                    counts[name].append(count)
        return times, counts

    def echo(self, session, key, row, column, glyph, cursor):
        sent = session.type(key)

        def shows(terminal):
            return terminal.at(row, column) == glyph and cursor in (None, terminal.cursor())

        done, count = session.await_screen(shows, lambda b: len(b) > 0, ECHO_QUIET_SECONDS)
        return (done - sent) / 1000, count

    def quad3_flow(self, argv, cpu_seconds):
        """Introduction, entry field, echoes, results for 14.2, farewell: one session."""
        figures = {"echo": [], "cpu": {}}
        session, _, figures["introduction"] = self.start(argv)
        try:
            if cpu_seconds:
                figures["cpu"]["question"] = self.idle_cpu(session, cpu_seconds)
            session.type(b"y")
            _, figures["entry"] = session.await_screen(self.shows(self.entry), lambda b: True)
            if cpu_seconds:
                figures["cpu"]["field"] = self.idle_cpu(session, cpu_seconds)
            for digit in "0123456789" * (self.args.echoes // 10):
                figures["echo"].append(self.echo(session, digit.encode(), 4, 63, digit, (4, 64))[0])
                figures["echo"].append(self.echo(session, b"\x7f", 4, 63, "\u25a0", (4, 63))[0])
            for position, ch in enumerate("14.2"):
                self.echo(session, ch.encode(), 4, 63 + position, ch, (4, 64 + position))
            session.type(b"\r")
            _, figures["results"] = session.await_screen(self.shows(self.results), lambda b: True)
            figures["memory"] = session.peak_resident_kib()
            session.type(b"n")
            _, figures["farewell"] = session.await_screen(self.shows(self.farewell),
                                                          lambda b: True)
            tail, status = session.finish(b"")
            figures["farewell"] += tail
            if status != 0:
                raise RuntimeError(f"quad3 ended with status {status}")
        except Exception:
            session.kill()
            raise
        return figures

    def reference_flow(self, argv, cpu_seconds):
        figures = {"echo": [], "cpu": {}}
        session, _, figures["introduction"] = self.start(argv)
        try:
            if cpu_seconds:
                figures["cpu"]["question"] = self.idle_cpu(session, cpu_seconds)
            for digit in "0123456789" * (self.args.echoes // 10):
                figures["echo"].append(self.echo(session, digit.encode(), 23, 62, digit,
                                                 (23, 63))[0])
                figures["echo"].append(self.echo(session, b"\x7f", 23, 62, " ", None)[0])
            figures["memory"] = session.peak_resident_kib()
            session.finish(b"q")
        except Exception:
            session.kill()
            raise
        return figures

    @staticmethod
    def idle_cpu(session, seconds):
        """Share of one core used while the program waits for a key, in per cent."""
        before_cpu, before = session.cpu_ns(), now_ns()
        time.sleep(seconds)
        used, elapsed = session.cpu_ns() - before_cpu, now_ns() - before
        return 100.0 * used / elapsed


# --- the report ------------------------------------------------------------


def summary(values):
    return statistics.median(values), min(values), max(values)


def spread(values, digits):
    median, low, high = summary(values)
    return f"{median:.{digits}f} ({low:.{digits}f}–{high:.{digits}f})"


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        found = re.search(r"model name\s*:\s*(.+)", f.read())
        if found:
            model = found.group(1).strip()
    return f"{model}, {os.cpu_count()} logical CPUs, Linux {os.uname().release}"


class Table:
    def __init__(self, *headings):
        self.lines = ["| " + " | ".join(headings) + " |",
                      "|" + "|".join("---" for _ in headings) + "|"]

    def add(self, *cells):
        self.lines.append("| " + " | ".join(str(c) for c in cells) + " |")

    def __str__(self):
        return "\n".join(self.lines)


def verdict(met, target):
    return f"{target}: {'met' if met else '**missed**'}"


def timing_rows(table, args, flows, times):
    q, n = flows["quad3"], flows["ncurses"]

    def row(name, ours, theirs, digits, target, met):
        ratio = "–"
        if theirs and summary(theirs)[0] > 0:
            ratio = f"{summary(ours)[0] / summary(theirs)[0]:.2f}"
        table.add(name, spread(ours, digits), spread(theirs, digits) if theirs else "–", ratio,
                  verdict(met, target))

    startup_q, startup_n = times["quad3"], times["ncurses"]
    row("start-up to complete introduction (µs)", startup_q, startup_n, 0,
        "< 2000 µs and ≤ 0.8 × ncurses",
        summary(startup_q)[0] < 2000 and summary(startup_q)[0] <= 0.8 * summary(startup_n)[0])
    if "bare exec" in times:
        table.add("  floor: bare C program writing the same bytes (µs)",
                  spread(times["bare exec"], 0), "–", "–", "for reference")
    echo_q = [e for f in q for e in f["echo"]]
    echo_n = [e for f in n for e in f["echo"]]
    row("key-to-echo latency (µs)", echo_q, echo_n, 0, "< 300 µs", summary(echo_q)[0] < 300)
    cpu_q1 = [f["cpu"]["question"] for f in q if f["cpu"]]
    if cpu_q1:
        cpu_n1 = [f["cpu"]["question"] for f in n if f["cpu"]]
        cpu_q2 = [f["cpu"]["field"] for f in q if f["cpu"]]
        row(f"CPU while the first question waits {args.cpu_seconds:g} s (% of a core)", cpu_q1,
            cpu_n1, 3, "< 0.5 %", max(cpu_q1) < 0.5)
        row(f"CPU while the open field waits {args.cpu_seconds:g} s (% of a core)", cpu_q2, [], 3,
            "< 0.5 %", max(cpu_q2) < 0.5)
    mem_q = [f["memory"] / 1024 for f in q]
    mem_n = [f["memory"] / 1024 for f in n]
    row("peak resident memory, VmHWM (MiB)", mem_q, mem_n, 2, "< 2.5 MiB", max(mem_q) < 2.5)


def byte_rows(table, bench, flows, counts):
    q = flows["quad3"]
    # A fresh terminal shows its cursor in its own shape.
    screens = [
        ("introduction", bench.introduction, None, True, (True, bench.introduction.shape)),
        ("entry", bench.entry, bench.introduction, True, (False, bench.introduction.shape)),
        ("results for 14.2", bench.results, bench.typed, False, (True, bench.entry.shape)),
        ("farewell", bench.farewell, bench.results, True, (False, bench.entry.shape)),
    ]
    for name, fixture, before, cleared, cursor_before in screens:
        key = name.split()[0]
        ours = statistics.median([f[key] for f in q])
        # Only a visible cursor is where the model says; a hidden one may be anywhere.
        at = before.cursor if before is not None and before.cursor_visible else None
        least = least_bytes(before, fixture, cleared, cursor_before, at)
        theirs = statistics.median(counts["ncurses"]) if key == "introduction" else None
        met = ours <= 1.05 * least and (theirs is None or ours < theirs)
        target = "≤ 1.05 × least" + (" and < ncurses" if theirs is not None else "")
        table.add(name, f"{ours:.0f}", least, f"{ours / least:.3f}",
                  f"{theirs:.0f}" if theirs is not None else "–", verdict(met, target))


def report(bench, args, flows, times, counts):
    timings = Table("figure", "quad3 median (min–max)", "ncurses median (min–max)",
                    "quad3 / ncurses", "target")
    timing_rows(timings, args, flows, times)
    sizes = Table("bytes written for the screen", "quad3", "least possible", "quad3 / least",
                  "ncurses", "target")
    byte_rows(sizes, bench, flows, counts)
    print(timings)
    print()
    print(sizes)
    print()
    print(f"Machine: {machine()}. Start-up: {args.runs} runs of each program, interleaved, "
          f"after {args.warmup} warm-up runs; {args.flows} whole sessions of each with "
          f"{args.echoes} digits and {args.echoes} backspaces typed, idle CPU measured in "
          f"{args.cpu_runs} of them.")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quad3", required=True)
    parser.add_argument("--reference", required=True, help="the ncurses reference program")
    parser.add_argument("--floor", help="write_and_wait: a bare exec that writes quad3's bytes")
    parser.add_argument("--fixtures", default=os.path.join(here, "..", "tests", "fixtures"))
    parser.add_argument("--runs", type=int, default=40, help="start-up runs of each program")
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--flows", type=int, default=10, help="whole sessions of each program")
    parser.add_argument("--echoes", type=int, default=20, help="digits (and backspaces) per session")
    parser.add_argument("--cpu-runs", type=int, default=3, help="sessions that also wait idle")
    parser.add_argument("--cpu-seconds", type=float, default=5.0)
    args = parser.parse_args()

    bench = Bench(args)
    quad3 = [os.path.abspath(args.quad3)]
    reference = [os.path.abspath(args.reference)]

    flows = {"quad3": [], "ncurses": []}
    for run in range(args.flows):
        cpu = args.cpu_seconds if run < args.cpu_runs else 0
        flows["quad3"].append(bench.quad3_flow(quad3, cpu))
        flows["ncurses"].append(bench.reference_flow(reference, cpu))

    programs = {"quad3": (quad3, b"n"), "ncurses": (reference, b"q")}
    floor_file = None
    if args.floor:
        # The floor writes exactly the bytes quad3 writes for its introduction.
        session, _, _ = bench.start(quad3)
        with tempfile.NamedTemporaryFile(prefix="quad3-intro-", delete=False) as f:
            f.write(session.last_bytes)
            floor_file = f.name
        session.finish(b"n")
        programs["bare exec"] = ([os.path.abspath(args.floor), floor_file], b"q\r")
    try:
        times, counts = bench.startup_runs(programs)
    finally:
        if floor_file:
            os.unlink(floor_file)

    report(bench, args, flows, times, counts)


if __name__ == "__main__":
    sys.exit(main())
