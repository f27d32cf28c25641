#!/usr/bin/env python3
"""Cut sheets of a million frequencies on standard input: the same bytes as
the same frequencies given as arguments, a chunk at a time (each chunk's CSV
header but the first left out), within 16 MiB of address space where the
whole CSV is 140 MB, and a bad line named by its number with the rest still
printed.

Usage: cut_sheets_streamed.py QUAD3 [--no-memory-check]
"""
import hashlib
import os
import resource
import subprocess
import sys
import threading

COUNT = 1_000_000
CHUNK = 10_000
BAD_LINE = 500_001  # counted from 1
ADDRESS_SPACE = 16 << 20
# A cross build's program runs after the emulator that QUAD3_RUNNER names.
RUNNER = os.environ.get("QUAD3_RUNNER", "").split()


def frequencies(count):
    return [f"{1 + (i * 7919) % 499000 / 1000:g}" for i in range(count)]


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def run_streamed(binary, lines, check_memory):
    """The CSV's digest, standard error and status."""
    program = subprocess.Popen([*RUNNER, binary, "--format", "csv", "-"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=limit_memory if check_memory else None)

    def feed():
        for start in range(0, len(lines), CHUNK):
            program.stdin.write(("\n".join(lines[start:start + CHUNK]) + "\n").encode())
        program.stdin.close()

    errors = []
    threads = [threading.Thread(target=feed),
               threading.Thread(target=lambda: errors.append(program.stderr.read()))]
    for thread in threads:
        thread.start()
    digest = hashlib.sha256()
    while block := program.stdout.read(1 << 16):
        digest.update(block)
    for thread in threads:
        thread.join()
    return digest.hexdigest(), errors[0].decode(), program.wait()


def as_arguments(binary, good):
    digest = hashlib.sha256()
    for start in range(0, len(good), CHUNK):
        out = subprocess.run([*RUNNER, binary, "--format", "csv", *good[start:start + CHUNK]],
                             capture_output=True, check=True, timeout=60).stdout
        digest.update(out if start == 0 else out[out.index(b"\n") + 1:])
    return digest.hexdigest()


def main():
    binary = sys.argv[1]
    # An emulator's own memory would be counted too.
    check_memory = "--no-memory-check" not in sys.argv[2:] and not RUNNER
    good = frequencies(COUNT)
    lines = good[:BAD_LINE - 1] + ["14,2"] + good[BAD_LINE - 1:]

    # The sanitizers' runtime reserves terabytes of address space.
    digest, errors, status = run_streamed(binary, lines, check_memory)
    assert errors == f"quad3: line {BAD_LINE}: 14,2: not a decimal number of MHz, such as 14.2\n", \
        errors
    assert status == 1, status
    assert digest == as_arguments(binary, good), "standard input's sheets differ from the arguments'"
    print(f"streamed: {COUNT} frequencies, the arguments' bytes")


if __name__ == "__main__":
    main()
