#!/usr/bin/env python3
"""Regenerates the README's example blocks by running the program itself.

The results screen and the band table in the README come from build/quad3
through a pipe, so they cannot drift from the code. With --check the README is
only compared, and the exit status says whether it is current (a test runs
that).
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
README = ROOT / "README.md"

BANDS = [
    ("160 m", "1.9"),
    ("80 m", "3.75"),
    ("40 m", "7.15"),
    ("30 m", "10.125"),
    ("20 m", "14.2"),
    ("17 m", "18.1"),
    ("15 m", "21.2"),
    ("12 m", "24.94"),
    ("10 m", "28.5"),
    ("6 m", "50.1"),
    ("2 m", "146"),
]

# Screen rows of each result, and where the value starts (column 61).
ROWS = {"reflector": 7, "reflectorHole": 9, "driven": 12, "drivenHole": 14,
        "director": 18, "directorHole": 20}


def run_design(binary, frequency):
    keys = f"y{frequency}\r".encode()
    # The README shows the UTF-8 frames, which the program draws only in a UTF-8 locale.
    env = dict(os.environ, LC_ALL="C.UTF-8")
    out = subprocess.run([binary], input=keys, stdout=subprocess.PIPE, check=True, timeout=20,
                         env=env)
    return out.stdout.decode("utf-8").split("\n")


def value(lines, row):
    return lines[row - 1][60:].split(" feet")[0].strip()


def results_block(binary):
    lines = run_design(binary, "14.2")
    while lines and lines[-1] == "":
        lines.pop()
    return "```text\n" + "\n".join(lines) + "\n```\n"


def band_block(binary):
    out = ["| band | MHz | reflector | driven | director | reflector hole | driven hole | director hole |",
           "|---|---|---|---|---|---|---|---|"]
    for band, mhz in BANDS:
        lines = run_design(binary, mhz)
        cells = [value(lines, ROWS[k]) for k in
                 ("reflector", "driven", "director", "reflectorHole", "drivenHole", "directorHole")]
        out.append(f"| {band} | {mhz} | " + " | ".join(cells) + " |")
    return "\n".join(out) + "\n\nAll lengths in feet: full loop lengths, and the distance from the boom's\ncentre to each spreader hole.\n"


def replace_block(text, name, body):
    pattern = re.compile(rf"(<!-- {name}:begin -->\n).*?(<!-- {name}:end -->)", re.S)
    if not pattern.search(text):
        sys.exit(f"README has no {name} block")
    return pattern.sub(lambda m: m.group(1) + body + m.group(2), text)


def parse_arguments():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", nargs="?", default=str(ROOT / "build" / "quad3"),
                        help="the program to run (default: build/quad3 of this checkout)")
    parser.add_argument("--check", action="store_true",
                        help="only compare; exit with status 1 when the README is out of date")
    return parser.parse_args()


def main():
    arguments = parse_arguments()
    current = README.read_text(encoding="utf-8")
    updated = replace_block(current, "results", results_block(arguments.binary))
    updated = replace_block(updated, "bands", band_block(arguments.binary))
    if arguments.check:
        if updated != current:
            sys.exit("README examples are out of date: run scripts/readme_examples.py")
        return
    README.write_text(updated, encoding="utf-8")


if __name__ == "__main__":
    main()
