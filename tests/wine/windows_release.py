#!/usr/bin/env python3
"""What `make windows` delivers: one quad3.exe that needs no DLL beyond
Windows' own and names its version, and the release zip holding it,
README.txt and LICENSE.txt with Windows line ends; unpacked into --unpack for
the Wine tests, which run the program from there as a user would."""
import argparse
import pathlib
import re
import shutil
import subprocess
import sys
import zipfile

# Part of every Windows: the kernel and the C runtime Windows itself uses.
# Sound (winmm) is loaded at the first tone, so nothing else is imported.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", type=pathlib.Path, required=True)
    parser.add_argument("--zip", type=pathlib.Path, required=True)
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--windres", required=True)
    parser.add_argument("--unpack", type=pathlib.Path, required=True)
    args = parser.parse_args()
    failures = []

    headers = subprocess.run([args.objdump, "-p", str(args.exe)], check=True,
                             capture_output=True, text=True).stdout
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    if not dlls or not dlls <= SYSTEM_DLLS:
        failures.append(f"quad3.exe needs {sorted(dlls)}, beyond {sorted(SYSTEM_DLLS)}")

    resources = subprocess.run([args.windres, "-i", str(args.exe), "-O", "rc"], check=True,
                               capture_output=True, text=True).stdout
    for field in ("FileVersion", "ProductVersion"):
        if f'VALUE "{field}", "{args.version}"' not in resources:
            failures.append(f"the version resource has no {field} {args.version}")
    if "RT_MANIFEST" not in resources:
        failures.append("quad3.exe carries no manifest")

    with zipfile.ZipFile(args.zip) as archive:
        names = sorted(archive.namelist())
        if names != ["LICENSE.txt", "README.txt", "quad3.exe"]:
            failures.append(f"the zip holds {names}")
        else:
            if archive.read("quad3.exe") != args.exe.read_bytes():
                failures.append("quad3.exe in the zip is not the one built")
            if archive.read("LICENSE.txt") != crlf((args.source / "LICENSE").read_bytes()):
                failures.append("LICENSE.txt in the zip is not LICENSE with CR LF line ends")
            readme = archive.read("README.txt")
            if readme != crlf(readme) or f"quad3 {args.version} ".encode() not in readme:
                failures.append("README.txt is not CR LF throughout or names no version")
            shutil.rmtree(args.unpack, ignore_errors=True)
            archive.extractall(args.unpack)

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print(f"release: quad3.exe {args.version} needs only {sorted(dlls)}; the zip holds {names}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
