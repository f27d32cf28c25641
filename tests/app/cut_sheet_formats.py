#!/usr/bin/env python3
"""The cut sheets as their readers take them: the JSON validated against
doc/cut-sheet.schema.json, the CSV read back with the csv module, and the
three formats giving the same numbers for the same frequencies.

Usage: cut_sheet_formats.py QUAD3 SCHEMA
A cross build's program runs after the emulator that QUAD3_RUNNER names.
"""
import csv
import decimal
import io
import json
import os
import re
import subprocess
import sys

import jsonschema

FREQUENCIES = ["1", "14.2", "21.2", "146", "500"]
ELEMENTS = ["reflector", "driven", "director"]
LENGTHS = ["wire", "quarter", "hole"]
RUNNER = os.environ.get("QUAD3_RUNNER", "").split()
HEADER = ["frequency_mhz", "element", "wire_ft", "quarter_ft", "hole_ft",
          "wire_m", "quarter_m", "hole_m"]


def cut_sheets(binary, form):
    run = subprocess.run([*RUNNER, binary, "--format", form, *FREQUENCIES], capture_output=True,
                         check=True, timeout=20)
    assert run.stderr == b"", run.stderr
    assert re.fullmatch(rb"[ -~\n]*", run.stdout), f"{form}: not plain ASCII with LF ends"
    return run.stdout.decode("ascii")


def from_json(text, schema):
    jsonschema.Draft202012Validator.check_schema(schema)
    jsonschema.validate(json.loads(text), schema, cls=jsonschema.Draft202012Validator)
    # Read again with the numbers as written, to compare them with the CSV's.
    sheets = json.loads(text, parse_float=decimal.Decimal)
    # The schema is no formality: a sheet without its director fails it.
    broken = json.loads(text)
    del broken[0]["director"]
    try:
        jsonschema.validate(broken, schema, cls=jsonschema.Draft202012Validator)
        sys.exit("the schema accepts a sheet without a director")
    except jsonschema.ValidationError:
        pass
    # Feet with one decimal, metres with three, as written.
    for number in re.findall(r'"\w+_ft": ([0-9.]+)', text):
        assert re.fullmatch(r"\d+\.\d", number), number
    for number in re.findall(r'"\w+_m": ([0-9.]+)', text):
        assert re.fullmatch(r"\d+\.\d{3}", number), number
    return [[str(sheet["frequency_mhz"]), element]
            + [str(sheet[element][f"{length}_ft"]) for length in LENGTHS]
            + [str(sheet[element][f"{length}_m"]) for length in LENGTHS]
            for sheet in sheets for element in ELEMENTS]


def from_csv(text):
    rows = list(csv.reader(io.StringIO(text, newline="")))
    assert rows[0] == HEADER, rows[0]
    for row in rows[1:]:
        assert re.fullmatch(r"\d+\.\d", row[2]) and re.fullmatch(r"\d+\.\d{3}", row[5]), row
    return rows[1:]


def from_text(text):
    rows = []
    for block in text.split("\n\n"):
        lines = block.strip("\n").split("\n")
        heading = re.fullmatch(r"Three-element cubical quad for (\S+) MHz", lines[0])
        assert heading, lines[0]
        assert len(lines) == 6, block
        for line, element in zip(lines[3:], ELEMENTS):
            label, *numbers = re.split(r"\s{2,}", line.strip())
            assert label == ("driven element" if element == "driven" else element), line
            rows.append([heading[1], element] + numbers[0::2] + numbers[1::2])
    return rows


def main():
    binary, schema_path = sys.argv[1:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    expected = from_csv(cut_sheets(binary, "csv"))
    assert [row[0] for row in expected] == [f for f in FREQUENCIES for _ in ELEMENTS], expected
    assert from_json(cut_sheets(binary, "json"), schema) == expected
    assert from_text(cut_sheets(binary, "text")) == expected
    print(f"cut sheets: JSON valid, CSV read back, text agrees, {len(expected)} rows")


if __name__ == "__main__":
    main()
