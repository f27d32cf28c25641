#!/usr/bin/env python3
"""The macOS release as a Mac would load it, read on Linux: each program a
position-independent Mach-O executable for macOS 11 that links libSystem
alone, the arm64 one signed ad hoc with every page's hash right (Apple
silicon kills a program whose signature is missing or wrong), the universal
program the two slices byte for byte, and the archive holding it beside its
README and LICENSE."""
import argparse
import hashlib
import struct
import sys
import tarfile

MH_MAGIC_64 = 0xFEEDFACF
FAT_MAGIC = 0xCAFEBABE
CPU = {"arm64": 0x0100000C, "x86_64": 0x01000007}
MH_EXECUTE, MH_PIE = 2, 0x200000
LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB = 0xC, 0x80000018, 0x8000001F
LC_CODE_SIGNATURE, LC_BUILD_VERSION = 0x1D, 0x32
PLATFORM_MACOS, MACOS_11 = 1, 11 << 16
SUPERBLOB, CODEDIRECTORY, CS_ADHOC, SHA256 = 0xFADE0CC0, 0xFADE0C02, 0x2, 2

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def load_commands(data):
    magic, cpu, _, filetype, count, _, flags, _ = struct.unpack_from("<8I", data)
    commands, offset = [], 32
    for _ in range(count):
        cmd, size = struct.unpack_from("<2I", data, offset)
        commands.append((cmd, data[offset:offset + size]))
        offset += size
    return magic, cpu, filetype, flags, commands


def dylib_name(command):
    offset = struct.unpack_from("<I", command, 8)[0]
    return command[offset:].split(b"\0")[0].decode()


def check_signature(name, data, command):
    dataoff, datasize = struct.unpack_from("<2I", command, 8)
    blob = data[dataoff:dataoff + datasize]
    magic, _, count = struct.unpack_from(">3I", blob)
    if not check(magic == SUPERBLOB, f"{name}: no signature super blob"):
        return
    directories = [struct.unpack_from(">2I", blob, 12 + 8 * i) for i in range(count)]
    code = [offset for kind, offset in directories if kind == 0]
    if not check(code, f"{name}: no code directory"):
        return
    cd = blob[code[0]:]
    (magic, _, _, flags, hash_offset, _, _, slots, limit, hash_size, hash_type, _,
     page_log) = struct.unpack_from(">9I4B", cd)
    check(magic == CODEDIRECTORY, f"{name}: code directory magic {magic:#x}")
    check(flags & CS_ADHOC, f"{name}: signature not ad hoc (flags {flags:#x})")
    check(hash_type == SHA256 and hash_size == 32, f"{name}: hashes not SHA-256")
    check(limit == dataoff, f"{name}: signature covers {limit} bytes of {dataoff}")
    page = 1 << page_log
    check(slots == (limit + page - 1) // page, f"{name}: {slots} page hashes for {limit} bytes")
    for i in range(slots):
        want = cd[hash_offset + 32 * i:hash_offset + 32 * (i + 1)]
        got = hashlib.sha256(data[i * page:min((i + 1) * page, limit)]).digest()
        if not check(want == got, f"{name}: page {i} does not match its hash"):
            return


def check_program(name, data, arch):
    magic, cpu, filetype, flags, commands = load_commands(data)
    if not check(magic == MH_MAGIC_64, f"{name}: not a 64-bit Mach-O file"):
        return
    check(cpu == CPU[arch], f"{name}: CPU type {cpu:#x}, not {arch}")
    check(filetype == MH_EXECUTE and flags & MH_PIE, f"{name}: not a position-independent program")
    dylibs = [dylib_name(c) for cmd, c in commands
              if cmd in (LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB)]
    check(dylibs == ["/usr/lib/libSystem.B.dylib"], f"{name}: links {dylibs}")
    versions = [struct.unpack_from("<2I", c, 8) for cmd, c in commands if cmd == LC_BUILD_VERSION]
    check(versions and versions[0] == (PLATFORM_MACOS, MACOS_11), f"{name}: built for {versions}")
    signatures = [c for cmd, c in commands if cmd == LC_CODE_SIGNATURE]
    if arch == "arm64" and check(signatures, f"{name}: arm64 code without a signature"):
        check_signature(name, data, signatures[0])


def check_universal(data, slices):
    magic, count = struct.unpack_from(">2I", data)
    if not check(magic == FAT_MAGIC, "universal: not a universal program"):
        return
    found = {}
    for i in range(count):
        cpu, _, offset, size, _ = struct.unpack_from(">5I", data, 8 + 20 * i)
        found[cpu] = data[offset:offset + size]
    check(sorted(found) == sorted(CPU[a] for a in slices), "universal: slices are not arm64 and x86_64")
    for arch, thin in slices.items():
        check(found.get(CPU[arch]) == thin, f"universal: its {arch} slice differs from the program")


def check_archive(path, folder, universal):
    with tarfile.open(path) as archive:
        members = {m.name: m for m in archive.getmembers()}
        files = sorted(n for n, m in members.items() if m.isfile())
        check(files == [f"{folder}/{n}" for n in ("LICENSE", "README.txt", "quad3")],
              f"archive: holds {files}")
        program = members.get(f"{folder}/quad3")
        if program is not None:
            check(program.mode == 0o755, f"archive: quad3 has mode {program.mode:o}")
            check(archive.extractfile(program).read() == universal, "archive: quad3 is not the universal program")
        check(all(m.uid == 0 and m.gid == 0 for m in members.values()), "archive: owners not 0")
        readme = members.get(f"{folder}/README.txt")
        if readme is not None:
            text = archive.extractfile(readme).read().decode()
            for words in ("Untested on a real Mac", "xattr -d com.apple.quarantine quad3"):
                check(words in text, f"README.txt: does not say {words!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--arm64", required=True)
    parser.add_argument("--x86_64", required=True)
    parser.add_argument("--universal", required=True)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--folder", required=True, help="the archive's folder, quad3-<version>-macos")
    args = parser.parse_args()
    slices = {}
    for arch in ("arm64", "x86_64"):
        with open(getattr(args, arch), "rb") as program:
            slices[arch] = program.read()
        check_program(arch, slices[arch], arch)
        print(f"{arch}: {len(slices[arch])} bytes")
    with open(args.universal, "rb") as program:
        universal = program.read()
    check_universal(universal, slices)
    print(f"universal: {len(universal)} bytes")
    check_archive(args.archive, args.folder, universal)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
