#!/usr/bin/env python3
"""Terminal figures of quad3 beside its peers, each run in an 80 x 25
pseudo-terminal as a user's terminal would run it: the floor (a hand-written C
program that draws the same introduction in one write and then echoes each key
straight back, which is the pseudo-terminal's own round trip) and a small
ncurses program drawing the same introduction.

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
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import threading
import time

import realtime

ROWS, COLUMNS = 25, 80
# Bytes that still arrive this long after a screen matched belong to it.
QUIET_SECONDS = 0.03
# An echo is one write; a second one this soon after would still be caught.
ECHO_QUIET_SECONDS = 0.01
SCREEN_TIMEOUT_SECONDS = 5.0
# No SSH_CONNECTION or SSH_TTY: the program looks for a sound device as it
# would at the machine itself. ALSA_CONFIG_PATH is added per measurement.
ENV = {
    "TERM": "xterm-256color",
    "LANG": "C.UTF-8",
    "PATH": "/usr/bin:/bin",
    "HOME": os.environ.get("HOME", "/"),
}
IDLE_SECONDS = 3.0
# The field's chirp lasts 510 ms; the idle count starts this long after the key.
AFTER_CHIRP_SECONDS = 1.0
MIB = 1024 * 1024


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


# The PC's start-up cursor, which quad3 shows in the terminal's own shape.
TERMINALS_OWN_SHAPE = (6, 7)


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
            # ESC [ n SP q; the terminal's own shape, n = 0, leaves n out.
            total += 4 if after.shape == TERMINALS_OWN_SHAPE else 5
    if after.cursor_visible != visible_before:
        total += 6  # ESC [ ? 25 h / l
    return total


# --- running a program in a pseudo-terminal --------------------------------


class Session:
    """One program in an 80 x 25 pseudo-terminal, every read timestamped."""

    def __init__(self, argv, extra_env=None):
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
        env = dict(ENV, **(extra_env or {}))
        self.exec_ns = now_ns()
        self.pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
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

    def drain(self, seconds):
        """Reads whatever comes for `seconds`, into the emulated display."""
        chunks, _ = self._read_chunks(lambda _: False, seconds)
        for _, data in chunks:
            self.terminal.feed(data)

    def _tasks(self):
        return os.listdir(f"/proc/{self.pid}/task")

    def cpu_ns(self):
        """CPU time of every thread so far, from the scheduler's nanosecond counters."""
        total = 0
        for task in self._tasks():
            try:
                with open(f"/proc/{self.pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except FileNotFoundError:  # a thread that has just ended
                pass
        return total

    def page_faults(self):
        """Minor and major page faults of the process so far."""
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[7]) + int(fields[9])  # minflt, majflt

    def descendants(self):
        """The program's own processes: itself and any it started (a sound worker)."""
        found, pending = [], [self.pid]
        while pending:
            pid = pending.pop()
            found.append(pid)
            try:
                for task in os.listdir(f"/proc/{pid}/task"):
                    with open(f"/proc/{pid}/task/{task}/children") as f:
                        pending.extend(int(child) for child in f.read().split())
            except FileNotFoundError:  # ended meanwhile
                pass
        return found

    def context_switches(self):
        """Voluntary and involuntary context switches of every thread of the
        program and of the processes it started, by thread id."""
        counts = {}
        for pid in self.descendants():
            try:
                tasks = os.listdir(f"/proc/{pid}/task")
            except FileNotFoundError:
                continue
            for task in tasks:
                try:
                    with open(f"/proc/{pid}/task/{task}/status") as f:
                        status = f.read()
                except FileNotFoundError:
                    continue
                counts[task] = sum(int(n) for n in re.findall(r"ctxt_switches:\s+(\d+)", status))
        return counts

    def worker_memory_kib(self):
        """VmRSS of the processes the program started, in KiB (0: none)."""
        total = 0
        for pid in self.descendants()[1:]:
            try:
                with open(f"/proc/{pid}/status") as f:
                    total += int(re.search(r"VmRSS:\s+(\d+) kB", f.read()).group(1))
            except (FileNotFoundError, AttributeError):
                pass
        return total

    def memory_kib(self):
        """(VmRSS, VmHWM) in KiB."""
        with open(f"/proc/{self.pid}/status") as f:
            status = f.read()
        return tuple(int(re.search(name + r":\s+(\d+) kB", status).group(1))
                     for name in ("VmRSS", "VmHWM"))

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


def switches_while_idle(session, seconds=IDLE_SECONDS):
    """Context switches of every thread over `seconds`; a thread that starts counts whole."""
    before = session.context_switches()
    time.sleep(seconds)
    after = session.context_switches()
    return sum(count - before.get(task, 0) for task, count in after.items())


# --- the sound device: ALSA's file plugin -----------------------------------


def alsa_file_config(directory, target, name="device"):
    """An ALSA configuration whose default device writes a WAV stream to `target`."""
    path = os.path.join(directory, f"{name}.conf")
    with open(path, "w") as f:
        f.write("pcm.!default {\n  type file\n  slave.pcm { type null }\n"
                f"  file \"{target}\"\n  format \"wav\"\n}}\n")
    return path


class SoundCapture:
    """Reads the device's stream from a FIFO as it is written, each read timestamped."""

    def __init__(self, directory):
        self.path = os.path.join(directory, "device.wav")
        os.mkfifo(self.path)
        # Opened first, so the program's own open for writing never waits.
        self.fd = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        self.chunks = []
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            data = os.read(self.fd, 1 << 16)
            if data:
                self.chunks.append((now_ns(), data))
            else:  # no writer at the moment
                time.sleep(0.001)

    def stop(self):
        self.stopping = True
        self.thread.join()
        os.close(self.fd)

    def stream(self):
        """(rate, channels, samples, [(time, index of the chunk's first sample)]).

        Each time the device is opened the plugin starts a new WAV header in
        the stream; the headers are taken out and the samples run on.
        """
        data = b"".join(chunk for _, chunk in self.chunks)
        rate, channels = 48000, 1
        segments = []  # (first data byte, end byte, index of the first sample)
        headers = [m.start() for m in re.finditer(rb"RIFF.{4}WAVEfmt ", data, re.S)] or [None]
        samples = []
        for n, header in enumerate(headers):
            start = 0
            if header is not None:
                channels, rate = struct.unpack_from("<HI", data, header + 22)
                start = data.index(b"data", header + 12) + 8
            end = headers[n + 1] if n + 1 < len(headers) else len(data)
            body = data[start:end]
            segments.append((start, end, len(samples)))
            samples.extend(struct.unpack(f"<{len(body) // 2}h", body[:len(body) // 2 * 2]))
        starts, offset = [], 0
        for stamp, chunk in self.chunks:
            for start, end, first in segments:
                if max(offset, start) < min(offset + len(chunk), end):
                    starts.append((stamp, first + (max(offset, start) - start) // 2))
                    break
            offset += len(chunk)
        return rate, channels, samples, starts


def first_sound_after(capture, key_ns):
    """Wrong key to first audible sample (ms): to the first frame written after
    the key, plus the silent frames before the first sound; and those frames."""
    rate, channels, samples, starts = capture.stream()
    for stamp, index in starts:
        if stamp < key_ns:
            continue
        sounding = next((i for i in range(index, len(samples)) if samples[i] != 0), None)
        if sounding is None:
            return None
        silent = (sounding - index) // channels
        return (stamp - key_ns) / 1e6 + 1000.0 * silent / rate, silent
    return None


def sounding_span(capture, key_ns, gap_frames):
    """The first sound after the key: (frames from its first to its last sample,
    silences of at least `gap_frames` frames inside it, rate)."""
    rate, channels, samples, starts = capture.stream()
    index = next((i for stamp, i in starts if stamp >= key_ns), None)
    if index is None:
        return None
    frames = [samples[i] for i in range(index - index % channels, len(samples), channels)]
    sounding = [i for i, v in enumerate(frames) if v != 0]
    if not sounding:
        return None
    first, last = sounding[0], sounding[-1]
    gaps, run = 0, 0
    for v in frames[first:last + 1]:
        run = run + 1 if v == 0 else 0
        if run == gap_frames:
            gaps += 1
    return last - first + 1, gaps, rate


# --- the measurements ------------------------------------------------------


QUESTION = b"WOULD YOU LIKE TO USE THE PROGRAM  Y or N"
# Screens as quad3 writes them today; none may grow.
TODAYS_BYTES = {"introduction": 1755, "entry": 1046, "results": 1748, "farewell": 336}
# System calls before the first write when these figures were first taken, to
# come down from. The floor's count is nearly all the loader's and the C
# library's start, which every dynamically linked program makes too.
FIRST_SYSCALLS_BEFORE_WRITE = 80
# The field's wrong-key chirp: 200 Hz for 4 units, 400 for 3, 600 for 2.
CHIRP_SECONDS = sum((r + r // 2) * 2048 / 1193180 for r in (88, 66, 44))


# Where a session's peak memory is read, in the order a session reaches them.
MEMORY_MOMENTS = (("question", "at the first question"),
                  ("field", "at the frequency's field"),
                  ("results", "at the results' question, 14.2 MHz"),
                  ("tone", "one second after a wrong key's tone there"))
# Digits and backspaces typed in a traced session, less the same session without them.
KEYS_TRACED = 40


def traced_calls(path):
    """(system calls, of them clock readings) in an `strace -f` log; a call
    split by another thread's counts once."""
    calls = clocks = 0
    with open(path) as f:
        for line in f:
            call = line.split(None, 1)[1] if line[:1].isdigit() else line
            if call.startswith(("---", "+++", "<...")):
                continue
            calls += 1
            clocks += call.startswith(("clock_gettime", "clock_nanosleep", "gettimeofday"))
    return calls, clocks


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
        self.quad3 = [os.path.abspath(args.quad3)]
        self.reference = [os.path.abspath(args.reference)]
        self.directory = tempfile.mkdtemp(prefix="quad3-bench-")
        self.floor = [os.path.abspath(args.floor), self.introduction_bytes()]
        self.exit_keys = {"quad3": b"n", "floor": b"q", "ncurses": b"q"}
        self.programs = ("quad3", "floor", "ncurses")

    def close(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def argv(self, name):
        return {"quad3": self.quad3, "floor": self.floor, "ncurses": self.reference}[name]

    def shows(self, fixture):
        return lambda terminal: terminal.shows(fixture.rows)

    def introduction_bytes(self):
        """The floor writes exactly the bytes quad3 writes for its introduction."""
        session, _, _ = self.start(self.quad3)
        path = os.path.join(self.directory, "introduction.bytes")
        with open(path, "wb") as f:
            f.write(session.last_bytes)
        session.finish(b"n")
        return path

    def start(self, argv, extra_env=None):
        """A fresh session up to its complete introduction: (session, µs, bytes)."""
        session = Session(argv, extra_env)
        try:
            done, count = session.await_screen(self.shows(self.introduction),
                                               lambda b: QUESTION in b)
        except Exception:
            session.kill()
            raise
        return session, (done - session.exec_ns) / 1000, count

    def startup_runs(self):
        """Start-up, CPU and peak memory at the first question, interleaved run by run."""
        figures = {name: {"startup": [], "cpu": [], "memory": [], "bytes": [], "faults": []}
                   for name in self.programs}
        for run in range(self.args.warmup + self.args.runs):
            for name, figure in figures.items():
                session, micros, count = self.start(self.argv(name))
                try:
                    # The program now waits for a key: what it used so far got
                    # it to the first question.
                    cpu = session.cpu_ns() / 1000
                    memory = session.memory_kib()[1]
                    faults = session.page_faults()
                    session.finish(self.exit_keys[name])
                except Exception:
                    session.kill()
                    raise
                if run >= self.args.warmup:
                    figure["startup"].append(micros)
                    figure["cpu"].append(cpu)
                    figure["memory"].append(memory / 1024)
                    figure["bytes"].append(count)
                    figure["faults"].append(faults)
        return figures

    def syscalls_before_first_write(self, name):
        trace = os.path.join(self.directory, f"{name}.strace")
        session, _, _ = self.start([shutil.which("strace"), "-o", trace] + self.argv(name))
        session.finish(self.exit_keys[name])
        with open(trace) as f:
            calls = [line for line in f if not line.startswith(("---", "+++"))]
        return next(i for i, line in enumerate(calls) if line.startswith("write("))

    def idle_at_question(self, name):
        session, _, _ = self.start(self.argv(name))
        try:
            switches = switches_while_idle(session)
            session.finish(self.exit_keys[name])
        except Exception:
            session.kill()
            raise
        return switches

    def open_field(self, extra_env=None):
        return self.open_field_under([], extra_env)

    def open_field_under(self, wrapper, extra_env=None):
        session, _, _ = self.start(wrapper + self.quad3, extra_env)
        session.type(b"y")
        session.await_screen(self.shows(self.entry), lambda b: True)
        return session

    @staticmethod
    def leave_field(session):
        session.type(b"14.2\r")
        session.drain(0.2)
        session.finish(b"n")

    def idle_after_chirp(self, extra_env=None):
        """Context switches in the field once a wrong key's chirp has sounded."""
        session = self.open_field(extra_env)
        try:
            session.type(b"x")
            session.drain(AFTER_CHIRP_SECONDS)
            switches = switches_while_idle(session)
            self.leave_field(session)
        except Exception:
            session.kill()
            raise
        return switches

    def memory_after_tone(self, extra_env=None):
        """(VmRSS, VmHWM, a sound worker's VmRSS) in MiB once a wrong key at
        the first question has sounded."""
        session, _, _ = self.start(self.quad3, extra_env)
        try:
            session.type(b"x")
            session.drain(AFTER_CHIRP_SECONDS)
            rss, peak = session.memory_kib()
            worker = session.worker_memory_kib()
            session.finish(b"n")
        except Exception:
            session.kill()
            raise
        return rss / 1024, peak / 1024, worker / 1024

    def memory_after_use(self, extra_env):
        """VmHWM in MiB at each of MEMORY_MOMENTS of one session."""
        peaks = {}
        session, _, _ = self.start(self.quad3, extra_env)
        try:
            peaks["question"] = session.memory_kib()[1] / 1024
            session.type(b"y")
            session.await_screen(self.shows(self.entry), lambda b: True)
            peaks["field"] = session.memory_kib()[1] / 1024
            session.type(b"14.2\r")
            session.await_screen(self.shows(self.results), lambda b: True)
            peaks["results"] = session.memory_kib()[1] / 1024
            session.type(b"x")
            session.drain(AFTER_CHIRP_SECONDS)
            peaks["tone"] = session.memory_kib()[1] / 1024
            session.finish(b"n")
        except Exception:
            session.kill()
            raise
        return peaks

    def syscalls_per_key(self):
        """(system calls, clock readings) per echoed key, every thread's."""
        totals = []
        for keys in (0, KEYS_TRACED):
            trace = os.path.join(self.directory, f"keys{keys}.strace")
            session = self.open_field_under([shutil.which("strace"), "-f", "-o", trace])
            try:
                for digit in "0123456789" * (keys // 20):
                    self.echo(session, digit.encode(), 4, 63, digit, (4, 64))
                    self.echo(session, b"\x7f", 4, 63, "\u25a0", (4, 63))
                self.leave_field(session)
            except Exception:
                session.kill()
                raise
            totals.append(traced_calls(trace))
        (calls0, clocks0), (calls, clocks) = totals
        return (calls - calls0) / KEYS_TRACED, (clocks - clocks0) / KEYS_TRACED

    def tones(self):
        """Wrong keys to their first sound through ALSA's file plugin, and the chirp's frames."""
        capture = SoundCapture(self.directory)
        env = {"ALSA_CONFIG_PATH": alsa_file_config(self.directory, capture.path, "fifo")}
        keys = []
        try:
            session, _, _ = self.start(self.quad3, env)
            try:
                for _ in range(self.args.tones):
                    keys.append(session.type(b"x"))
                    session.drain(0.6)
                session.type(b"y")
                session.await_screen(self.shows(self.entry), lambda b: True)
                chirp = session.type(b"x")
                session.drain(AFTER_CHIRP_SECONDS)
                self.leave_field(session)
            except Exception:
                session.kill()
                raise
        finally:
            capture.stop()
        latencies = [first_sound_after(capture, key) for key in keys]
        return {
            "first": latencies[0],
            "later": [l for l in latencies[1:] if l is not None],
            "missing": sum(l is None for l in latencies),
            "chirp": sounding_span(capture, chirp, 8),
        }

    def bell_without_card(self):
        """Milliseconds from the first wrong key to its bell, with Debian's stock
        ALSA configuration and no sound card: a fresh session each time, since
        only the first key waits for the device to fail."""
        latencies = []
        for _ in range(self.args.bells):
            session, _, _ = self.start(self.quad3)
            try:
                key = session.type(b"x")
                chunks, _ = session._read_chunks(lambda b: b"\a" in b, SCREEN_TIMEOUT_SECONDS,
                                                 quiet=0)
                bell = next((stamp for stamp, data in chunks if b"\a" in data), None)
                session.finish(b"n")
            except Exception:
                session.kill()
                raise
            latencies.append(None if bell is None else (bell - key) / 1e6)
        return latencies

    def quad3_flow(self):
        """Introduction, entry field, echoes, results for 14.2, farewell: one session."""
        figures = {"echo": []}
        session, _, figures["introduction"] = self.start(self.quad3)
        try:
            session.type(b"y")
            _, figures["entry"] = session.await_screen(self.shows(self.entry), lambda b: True)
            cpu = session.cpu_ns()
            for digit in "0123456789" * (self.args.echoes // 10):
                figures["echo"].append(self.echo(session, digit.encode(), 4, 63, digit, (4, 64)))
                figures["echo"].append(self.echo(session, b"\x7f", 4, 63, "\u25a0", (4, 63)))
            figures["cpu_per_key"] = (session.cpu_ns() - cpu) / 1000 / len(figures["echo"])
            for position, ch in enumerate("14.2"):
                self.echo(session, ch.encode(), 4, 63 + position, ch, (4, 64 + position))
            session.type(b"\r")
            _, figures["results"] = session.await_screen(self.shows(self.results), lambda b: True)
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

    def floor_flow(self):
        """The pseudo-terminal's own round trip: each key echoed by one read and one write."""
        figures = {"echo": []}
        session, _, _ = self.start(self.floor)
        try:
            cpu = session.cpu_ns()
            for digit in "0123456789" * (self.args.echoes // 5):
                sent = session.type(digit.encode())
                done, _ = session.await_screen(lambda _: True, lambda b: len(b) > 0,
                                               ECHO_QUIET_SECONDS)
                figures["echo"].append((done - sent) / 1000)
            figures["cpu_per_key"] = (session.cpu_ns() - cpu) / 1000 / len(figures["echo"])
            session.finish(self.exit_keys["floor"])
        except Exception:
            session.kill()
            raise
        return figures

    def reference_flow(self):
        figures = {"echo": []}
        session, _, _ = self.start(self.reference)
        try:
            cpu = session.cpu_ns()
            for digit in "0123456789" * (self.args.echoes // 10):
                figures["echo"].append(self.echo(session, digit.encode(), 23, 62, digit,
                                                 (23, 63)))
                figures["echo"].append(self.echo(session, b"\x7f", 23, 62, " ", None))
            figures["cpu_per_key"] = (session.cpu_ns() - cpu) / 1000 / len(figures["echo"])
            session.finish(self.exit_keys["ncurses"])
        except Exception:
            session.kill()
            raise
        return figures

    @staticmethod
    def echo(session, key, row, column, glyph, cursor):
        sent = session.type(key)

        def shows(terminal):
            return terminal.at(row, column) == glyph and cursor in (None, terminal.cursor())

        done, _ = session.await_screen(shows, lambda b: len(b) > 0, ECHO_QUIET_SECONDS)
        return (done - sent) / 1000


# --- the report ------------------------------------------------------------


def median(values):
    return statistics.median(values)


def spread(values, digits):
    if not values:
        return "–"
    return f"{median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        found = re.search(r"model name\s*:\s*(.+)", f.read())
        if found:
            model = found.group(1).strip()
    load = ", ".join(f"{l:.1f}" for l in os.getloadavg())
    return (f"{model}, {os.cpu_count()} logical CPUs, Linux {os.uname().release}, "
            f"load average {load} at the end")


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


def ratio(ours, theirs):
    return f"{median(ours) / median(theirs):.2f}" if ours and theirs and median(theirs) else "–"


def main_table(bench, results):
    s = results["startup"]
    q, f, n = s["quad3"], s["floor"], s["ncurses"]
    table = Table("figure", "quad3 median (min–max)", "floor: one write, then echo",
                  "ncurses", "quad3 / floor", "target")
    startup_ratio = median(q["startup"]) / median(f["startup"])
    table.add("start-up to the complete introduction (µs)", spread(q["startup"], 0),
              spread(f["startup"], 0), spread(n["startup"], 0), ratio(q["startup"], f["startup"]),
              verdict(startup_ratio <= 1.08, "≤ 1.08 × floor"))
    faults_ratio = median(q["faults"]) / median(f["faults"])
    table.add("page faults to the first question", spread(q["faults"], 0), spread(f["faults"], 0),
              spread(n["faults"], 0), ratio(q["faults"], f["faults"]),
              verdict(faults_ratio <= 1.1, "≤ 1.1 × floor"))
    cpu_ratio = median(q["cpu"]) / median(f["cpu"])
    table.add("CPU to the first question (µs)", spread(q["cpu"], 0), spread(f["cpu"], 0),
              spread(n["cpu"], 0), ratio(q["cpu"], f["cpu"]),
              verdict(cpu_ratio <= 1.1, "≤ 1.1 × floor"))
    calls = results["syscalls"]
    table.add("syscalls before the first write", calls["quad3"], calls["floor"], calls["ncurses"],
              f"{calls['quad3'] / calls['floor']:.2f}",
              verdict(calls["quad3"] < FIRST_SYSCALLS_BEFORE_WRITE,
                      f"fewer than the first {FIRST_SYSCALLS_BEFORE_WRITE}"))
    table.add("peak resident memory while the first question waits, VmHWM (MiB)",
              spread(q["memory"], 2), spread(f["memory"], 2), spread(n["memory"], 2),
              ratio(q["memory"], f["memory"]), verdict(median(q["memory"]) <= 1.35, "≤ 1.35 MiB"))

    idle = results["idle"]
    table.add(f"context switches in {IDLE_SECONDS:g} s at the first question, every thread "
              "of the program and of any process it started",
              idle["quad3"], idle["floor"], idle["ncurses"], "–",
              verdict(idle["quad3"] == 0, "0"))
    table.add(f"context switches in {IDLE_SECONDS:g} s in the field after a wrong key's chirp, "
              "sound device open (file plugin)", idle["field device"], "–", "–", "–",
              verdict(idle["field device"] == 0, "0"))
    table.add("the same with Debian's stock ALSA configuration, no sound card",
              idle["field stock"], "–", "–", "–", verdict(idle["field stock"] == 0, "0"))

    echo_q = [e for flow in results["flows"]["quad3"] for e in flow["echo"]]
    echo_f = [e for flow in results["flows"]["floor"] for e in flow["echo"]]
    echo_n = [e for flow in results["flows"]["ncurses"] for e in flow["echo"]]
    echo_ratio = median(echo_q) / median(echo_f)
    table.add("key to echo in the field (µs)", spread(echo_q, 0), spread(echo_f, 0),
              spread(echo_n, 0), ratio(echo_q, echo_f),
              verdict(echo_ratio <= 1.2, "≤ 1.2 × the pseudo-terminal's round trip"))
    cpu_key = {name: [flow["cpu_per_key"] for flow in flows]
               for name, flows in results["flows"].items()}
    key_ratio = median(cpu_key["quad3"]) / median(cpu_key["floor"])
    table.add("CPU per echoed key (µs)", spread(cpu_key["quad3"], 1), spread(cpu_key["floor"], 1),
              spread(cpu_key["ncurses"], 1), ratio(cpu_key["quad3"], cpu_key["floor"]),
              verdict(key_ratio <= 1.2, "≤ 1.2 × floor"))

    calls, clocks = results["calls per key"]
    table.add("system calls per echoed key (of them reading a clock)",
              f"{calls:.1f} ({clocks:.1f})", "2 (0)", "–", f"{calls / 2:.2f}",
              verdict(calls <= 4 and clocks == 0, "≤ 4, none a clock"))
    after_use = results["memory after use"]
    for moment, label in MEMORY_MOMENTS:
        peaks = [session[moment] for session in after_use]
        table.add(f"peak resident memory {label}, VmHWM (MiB)", spread(peaks, 2), "–", "–", "–",
                  verdict(median(peaks) <= 1.35, "≤ 1.35 MiB"))

    tones = results["tones"]
    first = tones["first"]
    later = [l[0] for l in tones["later"]]
    table.add("wrong key to the first sound, first tone, device opened then (ms)",
              f"{first[0]:.1f} ({first[1]} silent frames)" if first else "no sound",
              "–", "–", "–", verdict(first is not None and first[0] <= 10, "≤ 10 ms"))
    silent = [l[1] for l in tones["later"]]
    table.add("wrong key to the first sound, later tones (ms)",
              (spread(later, 1) + f", {max(silent)} silent frames at most") if later
              else "no sound", "–", "–", "–",
              verdict(bool(later) and max(later) <= 10 and not tones["missing"], "≤ 10 ms"))
    bells = results["bells"]
    rung = [b for b in bells if b is not None]
    table.add("wrong key to the bell, first key, stock ALSA configuration, no sound card (ms)",
              (spread(rung, 1) + (f", {len(bells) - len(rung)} missing" if len(rung) < len(bells)
                                  else "")) if rung else "no bell",
              "–", "–", "–", verdict(len(rung) == len(bells) and max(rung) <= 10, "≤ 10 ms"))
    chirp = tones["chirp"]
    if chirp:
        frames, gaps, rate = chirp
        exact = CHIRP_SECONDS * rate
        table.add("the field's chirp: frames from first to last sound, exact length",
                  f"{frames} of {exact:.0f}, {gaps} gaps", "–", "–", "–",
                  verdict(abs(frames - exact) <= 2 and gaps == 0, "gapless, exact to 2 frames"))
    else:
        table.add("the field's chirp", "no sound", "–", "–", "–", "**missed**")

    stock = results["memory after tone"]["stock"]
    device = results["memory after tone"]["device"]
    def after_tone(figure):
        rss, peak, worker = figure
        text = f"{rss:.2f} (peak {peak:.2f})"
        return text + (f"; sound worker {worker:.2f}" if worker else "; no sound worker")

    table.add("resident memory after a wrong key's tone, stock ALSA configuration, "
              "no sound card, VmRSS (MiB)", after_tone(stock), "–", "–", "–",
              verdict(stock[0] <= 1.6, "≤ 1.6 MiB"))
    table.add("the same with the sound device open (file plugin)", after_tone(device),
              "–", "–", "–", "–")
    return table


def byte_table(bench, results):
    q = results["flows"]["quad3"]
    table = Table("bytes written for the screen", "quad3", "before", "least possible",
                  "quad3 / least", "ncurses", "target")
    # A fresh terminal shows its cursor in its own shape.
    screens = [
        ("introduction", bench.introduction, None, True, (True, bench.introduction.shape)),
        ("entry", bench.entry, bench.introduction, True, (False, bench.introduction.shape)),
        ("results for 14.2", bench.results, bench.typed, False, (True, bench.entry.shape)),
        ("farewell", bench.farewell, bench.results, True, (False, bench.entry.shape)),
    ]
    for name, fixture, before, cleared, cursor_before in screens:
        key = name.split()[0]
        ours = median([f[key] for f in q])
        # Only a visible cursor is where the model says; a hidden one may be anywhere.
        at = before.cursor if before is not None and before.cursor_visible else None
        # A clear in the program need not reach the terminal: rewriting only
        # the changed cells may take fewer bytes than erasing and drawing all.
        least = least_bytes(before, fixture, True, cursor_before, at) if cleared else None
        if before is not None:
            changed = least_bytes(before, fixture, False, cursor_before, at)
            least = changed if least is None else min(least, changed)
        theirs = median(results["startup"]["ncurses"]["bytes"]) if key == "introduction" else None
        # The farewell also gives the terminal back, which no least count includes.
        tight = key != "farewell"
        met = ours <= TODAYS_BYTES[key] and (not tight or ours <= 1.02 * least)
        target = f"≤ {TODAYS_BYTES[key]}" + (" and ≤ 1.02 × least" if tight else "")
        table.add(name, f"{ours:.0f}", TODAYS_BYTES[key], least, f"{ours / least:.3f}",
                  f"{theirs:.0f}" if theirs is not None else "–", verdict(met, target))
    return table


def report(bench, args, results, priority):
    print(main_table(bench, results))
    print()
    print(byte_table(bench, results))
    print()
    print(f"Machine: {machine()}. Start-up: {args.runs} runs of each program, interleaved, "
          f"after {args.warmup} warm-up runs. Keys: {args.flows} sessions of each with "
          f"{args.echoes} digits and {args.echoes} backspaces typed (the floor: "
          f"{2 * args.echoes} digits). Tones: {args.tones} wrong keys at the first question "
          "and one in the field, through ALSA's file plugin writing to a FIFO; the bell: "
          f"{args.bells} sessions' first wrong key with the stock configuration. Peak memory "
          f"after use: {args.sessions} sessions, the device open. System calls per key: "
          f"{KEYS_TRACED} keys traced (strace -f) less a session without them. Verdicts go by "
          f"the median. {priority}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quad3", required=True)
    parser.add_argument("--reference", required=True, help="the ncurses reference program")
    parser.add_argument("--floor", required=True,
                        help="write_and_wait: writes quad3's introduction in one write, then echoes")
    parser.add_argument("--fixtures", default=os.path.join(here, "..", "tests", "fixtures"))
    parser.add_argument("--runs", type=int, default=100, help="start-up runs of each program")
    parser.add_argument("--warmup", type=int, default=5)
    parser.add_argument("--flows", type=int, default=10, help="key sessions of each program")
    parser.add_argument("--echoes", type=int, default=20, help="digits (and backspaces) per session")
    parser.add_argument("--tones", type=int, default=6, help="wrong keys at the first question")
    parser.add_argument("--sessions", type=int, default=5,
                        help="sessions whose peak memory is read at each question")
    parser.add_argument("--bells", type=int, default=10,
                        help="sessions whose first wrong key rings the bell without a sound card")
    args = parser.parse_args()
    if shutil.which("strace") is None:
        sys.exit("terminal_bench: strace is needed to count system calls")

    priority = realtime.take()
    bench = Bench(args)
    try:
        results = {"flows": {"quad3": [], "floor": [], "ncurses": []}}
        for _ in range(args.flows):
            results["flows"]["quad3"].append(bench.quad3_flow())
            results["flows"]["floor"].append(bench.floor_flow())
            results["flows"]["ncurses"].append(bench.reference_flow())
        results["startup"] = bench.startup_runs()
        results["syscalls"] = {name: bench.syscalls_before_first_write(name)
                               for name in ("quad3", "floor", "ncurses")}
        device = {"ALSA_CONFIG_PATH": alsa_file_config(
            bench.directory, os.path.join(bench.directory, "recording.wav"))}
        results["idle"] = {name: bench.idle_at_question(name)
                           for name in ("quad3", "floor", "ncurses")}
        results["idle"]["field device"] = bench.idle_after_chirp(device)
        results["idle"]["field stock"] = bench.idle_after_chirp()
        results["memory after tone"] = {"stock": bench.memory_after_tone(),
                                        "device": bench.memory_after_tone(device)}
        results["tones"] = bench.tones()
        results["bells"] = bench.bell_without_card()
        results["calls per key"] = bench.syscalls_per_key()
        results["memory after use"] = [bench.memory_after_use(device)
                                       for _ in range(args.sessions)]
        report(bench, args, results, priority)
    finally:
        bench.close()


if __name__ == "__main__":
    sys.exit(main())
