#!/usr/bin/env python3
"""Regenerates the README's example blocks by running the program itself.

The results screen comes from build/quad3 through a pipe, the band table and
the cut-sheet examples from its command line, so they cannot drift from the
code; each band's feet are checked against the results screen for the same
frequency. With --check the README is only compared, and the exit status says
whether it is current (a test runs that). A cross build's program runs after
the emulator that QUAD3_RUNNER names.
"""
import argparse
import csv
import io
import os
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
README = ROOT / "README.md"
RUNNER = os.environ.get("QUAD3_RUNNER", "").split()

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

# Screen rows of each element's wire and hole; the value starts at column 61.
ROWS = {("reflector", "wire"): 7, ("reflector", "hole"): 9, ("driven", "wire"): 12,
        ("driven", "hole"): 14, ("director", "wire"): 18, ("director", "hole"): 20}
# The band table's columns after band and MHz.
COLUMNS = [("reflector", "wire"), ("driven", "wire"), ("director", "wire"),
           ("reflector", "hole"), ("driven", "hole"), ("director", "hole")]
# The command lines shown in "From a script", each with its output.
SHEET_EXAMPLES = {"sheet-text": ["14.2"], "sheet-csv": ["--format", "csv", "14.2", "21.2"],
                  "sheet-json": ["--format", "json", "14.2"]}


def run_design(binary, frequency):
    keys = f"y{frequency}\r".encode()
    # The README shows the UTF-8 frames, which the program draws only in a UTF-8 locale.
    env = dict(os.environ, LC_ALL="C.UTF-8")
    out = subprocess.run([*RUNNER, binary], input=keys, stdout=subprocess.PIPE, check=True, timeout=20,
                         env=env)
    return out.stdout.decode("utf-8").split("\n")


def value(lines, row):
    return lines[row - 1][60:].split(" feet")[0].strip().lstrip("%")


def cut_sheets(binary, arguments):
    return subprocess.run([*RUNNER, binary, *arguments], stdout=subprocess.PIPE, check=True, timeout=20,
                          text=True).stdout


def results_block(binary):
    lines = run_design(binary, "14.2")
    while lines and lines[-1] == "":
        lines.pop()
    return "```text\n" + "\n".join(lines) + "\n```\n"


def band_block(binary):
    rows = list(csv.DictReader(io.StringIO(
        cut_sheets(binary, ["--format", "csv", *(mhz for _, mhz in BANDS)]))))
    sheets = {(row["frequency_mhz"], row["element"]): row for row in rows}
    heading = "| band | MHz | reflector | driven | director | reflector hole | driven hole | director hole |"
    out = {unit: [heading, "|---|---|---|---|---|---|---|---|"] for unit in ("ft", "m")}
    for band, mhz in BANDS:
        screen = run_design(binary, mhz)
        for element, length in COLUMNS:
            feet = sheets[(mhz, element)][f"{length}_ft"]
            if feet != value(screen, ROWS[(element, length)]):
                sys.exit(f"{mhz} MHz: the cut sheet's {element} {length} is {feet} feet, "
                         f"the results screen's {value(screen, ROWS[(element, length)])}")
        for unit in out:
            cells = [sheets[(mhz, element)][f"{length}_{unit}"] for element, length in COLUMNS]
            out[unit].append(f"| {band} | {mhz} | " + " | ".join(cells) + " |")
    return ("In feet:\n\n" + "\n".join(out["ft"]) + "\n\nIn metres:\n\n" + "\n".join(out["m"])
            + "\n\nFull loop lengths, and the distance from the boom's centre to each spreader"
            "\nhole.\n")


def sheet_block(binary, arguments):
    command = " ".join(["quad3", *arguments])
    return f"```console\n$ {command}\n{cut_sheets(binary, arguments)}```\n"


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
    for name, example in SHEET_EXAMPLES.items():
        updated = replace_block(updated, name, sheet_block(arguments.binary, example))
    if arguments.check:
        if updated != current:
            sys.exit("README examples are out of date: run scripts/readme_examples.py")
        return
    README.write_text(updated, encoding="utf-8")


if __name__ == "__main__":
    main()
