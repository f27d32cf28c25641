#!/usr/bin/env python3
"""What `make windows` delivers: one quad3.exe that needs no DLL beyond
Windows' own, and the release zip holding it, the README and the licence."""
import argparse
import pathlib
import re
import subprocess
import sys
import zipfile

# Part of every Windows: the kernel, the C runtime Windows itself uses, sound.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "winmm.dll"}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", type=pathlib.Path, required=True)
    parser.add_argument("--zip", type=pathlib.Path, required=True)
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--objdump", required=True)
    args = parser.parse_args()
    failures = []

    headers = subprocess.run([args.objdump, "-p", str(args.exe)], check=True,
                             capture_output=True, text=True).stdout
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    if not dlls or not dlls <= SYSTEM_DLLS:
        failures.append(f"quad3.exe needs {sorted(dlls)}, beyond {sorted(SYSTEM_DLLS)}")

    expected = {"quad3.exe": args.exe, "README.md": args.source / "README.md",
                "LICENSE": args.source / "LICENSE"}
    with zipfile.ZipFile(args.zip) as archive:
        names = sorted(archive.namelist())
        if names != sorted(expected):
            failures.append(f"the zip holds {names}, not {sorted(expected)}")
        for name, path in expected.items():
            if name in names and archive.read(name) != path.read_bytes():
                failures.append(f"{name} in the zip is not {path}")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print(f"release: quad3.exe needs only {sorted(dlls)}; the zip holds {sorted(expected)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
