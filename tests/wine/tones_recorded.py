#!/usr/bin/env python3
"""The Windows build's tones as Wine plays them: a wrong key at the first
question, recorded through Wine's ALSA driver into a WAV file that stands in
for the sound card. Each tone must have its exact pitch (half periods counted
in samples) and its exact length. Whether tones join is left to the sample
generator's unit test: Wine's mixer runs ahead of a device that keeps no
time, and may leave pauses of its own between queued buffers. The tones are
the program's own, as TONE_TABLE (tests/support/tone_table.cpp) prints them.
Run through wine.sh, which sets the prefix; only ALSA is let through, and
ALSA knows no device but the file.
Usage: tones_recorded.py QUAD3_EXE TONE_TABLE FIXTURE_DIR"""
import fractions
import json
import math
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile
import time
import wave

RATE = 48000
AMPLITUDE = 8231


def expected_tones(tone_table):
    """(frequency, samples) of each tone the question sounds at a wrong key.
    A run of tones starts on a frame, so its first tone lasts its length
    rounded to the nearest frame; a later one has both ends rounded from the
    start of the run, so it lasts its length rounded down or up."""
    steps = json.loads(subprocess.run([tone_table], check=True, capture_output=True,
                                      text=True).stdout)["kNotYesOrNo"]
    expected = []
    for i, step in enumerate(steps):
        frames = fractions.Fraction(step["nanoseconds"] * RATE, 10**9)
        lengths = {math.floor(frames + fractions.Fraction(1, 2))} if i == 0 else {
            math.floor(frames), math.ceil(frames)}
        expected.append((step["frequency"], lengths))
    return expected


def wait_for(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def record(exe, introduction, work):
    recording = work / "speakers.wav"
    config = work / "alsa.conf"
    config.write_text('pcm.!default {\n  type file\n  slave.pcm { type null }\n'
                      f'  file "{recording}"\n  format "wav"\n}}\n')
    env = dict(os.environ, ALSA_CONFIG_PATH=str(config), TERM="xterm-256color", LC_ALL="C.UTF-8",
               WINEDLLOVERRIDES="winepulse.drv,wineoss.drv,winecoreaudio.drv=d")
    tmux = ["tmux", "-S", str(work / "socket"), "-f", "/dev/null"]
    pane = f"wine {shlex.quote(str(exe))}; echo $? >{shlex.quote(str(work / 'status'))}; sleep 600"

    def run(*args):
        return subprocess.run(tmux + list(args), env=env, capture_output=True, text=True)

    def pane_text():
        return run("capture-pane", "-p", "-t", "tones").stdout

    run("new-session", "-d", "-s", "tones", "-x", "80", "-y", "25", pane)
    try:
        if not wait_for(lambda: pane_text() == introduction):
            sys.exit("FAIL: the pane never showed the introduction; it shows\n" + pane_text())
        run("send-keys", "-t", "tones", "x")
        time.sleep(1.0)  # both tones are over well before this
        run("send-keys", "-t", "tones", "n")
        if not wait_for(lambda: (work / "status").exists() and (work / "status").read_text()):
            sys.exit("FAIL: the program did not end:\n" + pane_text())
    finally:
        run("kill-server")
    return recording


def tones_in(samples):
    """Each tone as its samples and the lengths of its runs of one sign. Tones
    are parted by silence, or, where one follows the other without a gap, by
    the length of their half periods: every half period of a tone but its
    last (which its end may cut short) has the same length."""
    runs, i = [], 0
    while i < len(samples):
        if samples[i] == 0:
            i += 1
            continue
        j = i
        while j < len(samples) and samples[j] != 0:
            j += 1
        runs.append((i, j))
        i = j
    tones = []
    for begin, end in runs:
        halves = []
        for k in range(begin, end):
            if k == begin or (samples[k] > 0) != (samples[k - 1] > 0):
                halves.append([k, 0])
            halves[-1][1] += 1
        h = 0
        while h < len(halves):
            first, length = h, halves[h][1]
            h += 1
            while h < len(halves) and halves[h][1] == length:
                h += 1
            # A shorter half period at the end of the run, or before the next
            # tone's, is this tone's last.
            if h < len(halves) and halves[h][1] < length and (
                    h + 1 == len(halves) or halves[h + 1][1] != length):
                h += 1
            stop = halves[h][0] if h < len(halves) else end
            tones.append((samples[halves[first][0]:stop], [n for _, n in halves[first:h]]))
    return tones


def main():
    exe, tone_table, fixtures = sys.argv[1:]
    expected = expected_tones(tone_table)
    # The fixture's rows without its cursor line, as the pane's text gives them.
    introduction = (pathlib.Path(fixtures) / "introduction.txt").read_text(encoding="utf-8")
    introduction = introduction[:introduction.rindex("cursor:")]
    with tempfile.TemporaryDirectory() as directory:
        recording = record(pathlib.Path(exe), introduction, pathlib.Path(directory))
        if not recording.exists():
            sys.exit("FAIL: nothing reached the sound card")
        with wave.open(str(recording)) as w:
            form = (w.getframerate(), w.getnchannels(), w.getsampwidth())
            frames = w.readframes(w.getnframes())
    if form != (RATE, 1, 2):
        sys.exit(f"FAIL: Wine played {form} (rate, channels, bytes), not the program's samples")
    samples = [int.from_bytes(frames[k:k + 2], "little", signed=True)
               for k in range(0, len(frames), 2)]
    tones = tones_in(samples)
    failures = []
    if len(tones) != len(expected):
        failures.append(f"{len(tones)} tones recorded, not {len(expected)}")
    for (wave_samples, halves), (frequency, lengths) in zip(tones, expected):
        half = RATE // (2 * frequency)
        if len(wave_samples) not in lengths:
            failures.append(f"{frequency} Hz lasts {len(wave_samples)} samples, not {lengths}")
        if any(h != half for h in halves[:-1]) or not 0 < halves[-1] <= half:
            failures.append(f"{frequency} Hz: half periods {sorted(set(halves))}, not {half}")
        if {abs(s) for s in wave_samples} != {AMPLITUDE}:
            failures.append(f"{frequency} Hz: amplitudes {sorted({abs(s) for s in wave_samples})}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print("tones: " + ", ".join(f"{f} Hz for {len(t[0])} samples" for t, (f, _) in
                                    zip(tones, expected)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
