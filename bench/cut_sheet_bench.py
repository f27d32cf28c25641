#!/usr/bin/env python3
"""Cut sheets for many frequencies: quad3 beside a plain awk program printing
the same text (bench/cut_sheet_peer.awk), and beside a program that does
nothing with the same arguments, whose peak memory is what any program given
them costs. Runs are interleaved; standard output goes to /dev/null."""

import argparse
import os
import statistics
import time

import realtime

KIB = 1024


def frequencies(count):
    """`count` design frequencies spread over 1 to 500 MHz, as a user types them."""
    step = 499 / max(count - 1, 1)
    return [f"{1 + step * k:.3f}".rstrip("0").rstrip(".") for k in range(count)]


def run(argv, output=None, errors=None, given=None):
    """Wall seconds of one run, standard output to `output`, standard error to `errors`,
    standard input from `given`."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, given or os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, output or os.devnull,
                os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    if errors is not None:
        actions.append((os.POSIX_SPAWN_OPEN, 2, errors, os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                        0o644))
    start = time.monotonic_ns()
    pid = os.posix_spawn(argv[0], argv, {"PATH": "/usr/bin:/bin"}, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    wall = (time.monotonic_ns() - start) / 1e9
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{argv[0]} ended with status {status}")
    return wall


class PeakMemory:
    """Peak resident KiB of a run, through bench/peak_memory.c."""

    def __init__(self, launcher, directory):
        self.launcher = os.path.abspath(launcher)
        self.errors = os.path.join(directory, f"quad3-peak-{os.getpid()}.txt")

    def __call__(self, argv, given=None):
        run([self.launcher] + argv, errors=self.errors, given=given)
        with open(self.errors) as f:
            kib = int(f.read().split()[-1])
        os.unlink(self.errors)
        return kib


def last_digit_differences(ours, theirs):
    """Lengths whose texts differ, by column kind: {"feet": [...], "metres": [...]},
    each entry the difference in units of the last digit."""
    found = {"feet": [], "metres": []}
    for mine, peer in zip(ours.splitlines(), theirs.splitlines()):
        if mine == peer:
            continue
        for position, (a, b) in enumerate(zip(mine[15:].split(), peer[15:].split())):
            if a != b:
                kind = "feet" if position % 2 == 0 else "metres"
                scale = 10 if kind == "feet" else 1000
                found[kind].append(round((float(b) - float(a)) * scale))
    return found


def describe(differences, count):
    lengths = 9 * count
    parts = []
    for kind, steps in differences.items():
        if not steps:
            parts.append(f"no {kind} text differs")
            continue
        sizes = sorted(set(abs(s) for s in steps))
        parts.append(f"{len(steps)} of {lengths} {kind} texts ({100 * len(steps) / lengths:.3f} %) "
                     f"differ by {' or '.join(map(str, sizes))} in the last digit "
                     f"({sum(s > 0 for s in steps)} up, {sum(s < 0 for s in steps)} down)")
    return "; ".join(parts)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quad3", required=True)
    parser.add_argument("--nothing", required=True, help="do_nothing: takes the arguments, no more")
    parser.add_argument("--peak-memory", required=True, help="peak_memory: runs and measures")
    parser.add_argument("--peer", default=os.path.join(here, "cut_sheet_peer.awk"))
    parser.add_argument("--count", type=int, default=100000, help="frequencies timed")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--on-input", type=int, default=1000000,
                        help="frequencies given on standard input for the peak memory")
    args = parser.parse_args()
    priority = realtime.take()

    quad3 = [os.path.abspath(args.quad3)]
    awk = ["/usr/bin/awk", "-f", args.peer]
    nothing = [os.path.abspath(args.nothing)]

    given = frequencies(args.count)
    directory = os.environ.get("TMPDIR", "/tmp")
    peak = PeakMemory(args.peak_memory, directory)
    outputs = {}
    for name, argv in (("quad3", quad3), ("awk", awk)):
        path = os.path.join(directory, f"quad3-cut-sheets-{os.getpid()}-{name}.txt")
        run(argv + given, path)
        with open(path) as f:
            outputs[name] = f.read()
        os.unlink(path)
    if len(outputs["quad3"].splitlines()) != len(outputs["awk"].splitlines()):
        raise RuntimeError("quad3 and the awk peer printed different numbers of lines")
    differences = describe(last_digit_differences(outputs["quad3"], outputs["awk"]), args.count)

    walls = {"quad3": [], "awk": []}
    for _ in range(args.runs):
        for name, argv in (("quad3", quad3), ("awk", awk)):
            walls[name].append(run(argv + given))
    per = {name: [w / args.count * 1e6 for w in values] for name, values in walls.items()}
    ratio = statistics.median(per["quad3"]) / statistics.median(per["awk"])

    print("| figure | quad3 median (min–max) | awk peer | quad3 / awk | target |")
    print("|---|---|---|---|---|")
    print(f"| cut sheets, {args.count:g} frequencies, wall time per frequency (µs) | "
          f"{statistics.median(per['quad3']):.2f} ({min(per['quad3']):.2f}–{max(per['quad3']):.2f}) | "
          f"{statistics.median(per['awk']):.2f} ({min(per['awk']):.2f}–{max(per['awk']):.2f}) | "
          f"{ratio:.2f} | ≤ 0.5 × awk: {'met' if ratio <= 0.5 else '**missed**'} |")
    def memory_row(what, some, given=None):
        above = []
        for _ in range(args.runs):
            ours = peak(quad3 + some, given)
            floor = peak(nothing + some, given)
            above.append(ours - floor)
        # The peer takes its frequencies as arguments only.
        peer = "–" if given else f"{peak(awk + some) - peak(nothing + some):.0f}"
        worst = max(above)
        print(f"| cut sheets, {what}, peak resident memory above a do-nothing "
              f"program with the same arguments (kB) | {statistics.median(above):.0f} "
              f"({min(above):.0f}–{worst:.0f}) | {peer} | – | "
              f"≤ 256 kB: {'met' if worst <= 256 else '**missed**'} |")

    for count in sorted({1, 1000, 10000, args.count}):
        memory_row(f"{count:g} frequencies", frequencies(count))
    given = os.path.join(directory, f"quad3-cut-sheet-input-{os.getpid()}.txt")
    with open(given, "w") as f:
        f.write("\n".join(frequencies(args.on_input)) + "\n")
    memory_row(f"{args.on_input:g} frequencies on standard input", ["-"], given)
    os.unlink(given)
    print()
    print(f"The awk peer beside quad3's sheets for {args.count:g} frequencies: {differences}. "
          f"{args.runs} runs of each, interleaved; memory as VmHWM when the program exits, "
          f"the verdict by the most of {args.runs} runs. {priority}")


if __name__ == "__main__":
    main()
