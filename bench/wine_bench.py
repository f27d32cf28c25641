#!/usr/bin/env python3
"""Windows figures of quad3.exe under Wine, beside a floor program
(bench/wine_floor.c) that shows the same introduction with one
WriteConsoleOutputW and imports nothing beyond the kernel and the C runtime.

Wine shows a console program's console inside the terminal it runs in, so
each program runs as `wine PROGRAM` in an 80 x 25 pseudo-terminal, read and
replayed into libvterm as bench/terminal_bench.py does. One fresh prefix
(`wineboot -i`) serves the whole run, its server kept running between runs so
that each start is a program's own, not the server's.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from terminal_bench import (SCREEN_TIMEOUT_SECONDS, Fixture, Session, Table, alsa_file_config, machine, median,
                            spread, verdict)

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_SH = os.path.join(HERE, "..", "tests", "wine", "wine.sh")
# The question's wrong key sounds two tones; the next key is taken when the
# second one starts, that is, when the first one ends.
FIRST_TONE_SECONDS = (66 + 33) * 2048 / 1193180
STARTUP_TARGET = 1.1
DELAY_TARGET_MS = 10


def windows_path(path):
    """A Linux path as Wine's Z: drive names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineBench:
    def __init__(self, args):
        self.args = args
        self.directory = tempfile.mkdtemp(prefix="quad3-wine-bench-")
        self.prefix = os.path.join(self.directory, "prefix")
        self.introduction = Fixture(os.path.join(args.fixtures, "introduction.txt"))
        self.entry = Fixture(os.path.join(args.fixtures, "entry.txt"))
        self.wine = shutil.which("wine")
        self.argv = {
            "quad3": [self.wine, os.path.abspath(args.quad3)],
            "floor": [self.wine, os.path.abspath(args.floor),
                      windows_path(os.path.join(args.fixtures, "introduction.txt"))],
        }
        self.exit_keys = {"quad3": b"n", "floor": b"q"}
        # Wine's own choice of sound driver, ALSA's default device a file, so
        # nothing sounds: the first tone as a user's machine meets it.
        self.sound = {"ALSA_CONFIG_PATH": alsa_file_config(
            self.directory, os.path.join(self.directory, "speakers.wav"))}
        self.env = {"WINEPREFIX": self.prefix, "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": "mscoree,mshtml="}

    def __enter__(self):
        subprocess.run([WINE_SH, self.prefix, "create"], check=True, capture_output=True)
        env = dict(os.environ, **self.env)
        subprocess.run(["wineserver", "-p"], check=True, env=env)
        # Wine's own services start now, away from the benchmark's terminals,
        # which they would otherwise hold open after each program ends.
        subprocess.run(["wineboot"], check=True, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *_):
        subprocess.run([WINE_SH, self.prefix, "remove"], capture_output=True)
        shutil.rmtree(self.directory, ignore_errors=True)

    def start(self, name, extra_env=None):
        """`name` up to its complete introduction: (session, ms)."""
        session = Session(self.argv[name], dict(self.env, **(extra_env or {})))
        try:
            done, _ = session.await_screen(lambda t: t.shows(self.introduction.rows),
                                           lambda b: b"Y or N" in b)
        except Exception:
            session.kill()
            raise
        return session, (done - session.exec_ns) / 1e6

    def finish(self, session, name):
        """Types the program's way out and waits for it to end."""
        session.type(self.exit_keys[name])
        deadline = time.monotonic() + SCREEN_TIMEOUT_SECONDS
        while os.waitpid(session.pid, os.WNOHANG) == (0, 0):
            if time.monotonic() > deadline:
                session.kill()
                raise RuntimeError(f"{name} did not end after {self.exit_keys[name]!r}")
            session.drain(0.01)
        os.close(session.master)

    def startup_runs(self):
        """Start to the complete introduction, the two programs alternating run by run."""
        figures = {"quad3": [], "floor": []}
        for run in range(self.args.warmup + self.args.runs):
            for name, figure in figures.items():
                session, ms = self.start(name)
                self.finish(session, name)
                if run >= self.args.warmup:
                    figure.append(ms)
        return figures

    def to_entry(self, keys, extra_env=None):
        """Milliseconds from `keys` typed at a fresh session's question, the
        last of them Y, to the complete entry screen."""
        delays = []
        for _ in range(self.args.tones):
            session, _ = self.start("quad3", extra_env)
            try:
                sent = session.type(keys)
                done, _ = session.await_screen(lambda t: t.shows(self.entry.rows),
                                               lambda b: b"MHz" in b)
                delays.append((done - sent) / 1e6)
            finally:
                session.kill()
                os.close(session.master)
        return delays


def report(args, startup, answer, delays):
    q, f = startup["quad3"], startup["floor"]
    table = Table("figure", "quad3.exe median (min–max)", "floor: one WriteConsoleOutputW",
                  "quad3 / floor", "target")
    startup_ratio = median(q) / median(f)
    table.add("start → complete introduction under Wine (ms)", spread(q, 1), spread(f, 1),
              f"{startup_ratio:.2f}", verdict(startup_ratio <= STARTUP_TARGET,
                                              f"≤ {STARTUP_TARGET} × floor"))
    table.add("Y at the question to the complete entry screen (ms)", spread(answer, 1), "–", "–",
              "–")
    # The entry screen comes after the wrong key's first tone and then Y's
    # own time to it, so that is what the key is held up beyond.
    tone_ms = FIRST_TONE_SECONDS * 1000
    for label, values in delays.items():
        late = median(values) - median(answer) - tone_ms
        table.add(f"the first wrong key, then Y at once: to the entry screen, {label} (ms)",
                  spread(values, 1), f"Y's time + the tone ({tone_ms:.1f} ms): "
                  f"{median(answer) + tone_ms:.1f}", f"{late:+.1f} ms",
                  verdict(abs(late) <= DELAY_TARGET_MS, f"within {DELAY_TARGET_MS} ms"))
    print(table)
    print()
    print(f"Machine: {machine()}. Wine: {wine_version()}, one fresh prefix, its server kept "
          f"running. Start: {args.runs} runs of each program, interleaved, after {args.warmup} "
          f"warm-up runs. Keys at the question: {args.tones} fresh sessions each. "
          "Verdicts go by the median.")


def wine_version():
    return subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quad3", required=True, help="quad3.exe")
    parser.add_argument("--floor", required=True, help="wine_floor.exe")
    parser.add_argument("--fixtures", default=os.path.join(HERE, "..", "tests", "fixtures"))
    parser.add_argument("--runs", type=int, default=30, help="start runs of each program")
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--tones", type=int, default=5, help="sessions per sound set-up")
    args = parser.parse_args()

    with WineBench(args) as bench:
        startup = bench.startup_runs()
        answer = bench.to_entry(b"y", bench.sound)
        delays = {
            "Wine's sound drivers, ALSA into a file": bench.to_entry(b"xy", bench.sound),
            "every sound driver off": bench.to_entry(b"xy",
                {"WINEDLLOVERRIDES": "winealsa.drv,winepulse.drv,wineoss.drv,"
                                     "winecoreaudio.drv=d;mscoree,mshtml="}),
        }
    report(args, startup, answer, delays)


if __name__ == "__main__":
    sys.exit(main())
