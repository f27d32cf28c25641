#!/bin/sh
# scripts/count_passes.sh over logs as ctest writes them, coloured when its
# output was a terminal (as CMake 3.25 does), plain, and as lines of
# "passed:"/"failed:"; a pass with no log counts as one failure.
set -eu
here=$(dirname "$0")
count=$here/../../scripts/count_passes.sh
status=0

expect() {
  want=$1
  shift
  got=$("$count" "$here/pass_logs" "$@" 2>/dev/null || true)
  if [ "$got" != "$want" ]; then
    echo "passes $*: got '$got', want '$want'" >&2
    status=1
  fi
}

expect 'quad3: 293 passed, 0 failed' coloured
expect 'quad3: 287 passed, 3 failed' coloured_failures
expect 'quad3: 305 passed, 0 failed' coloured plain
expect 'quad3: 2 passed, 1 failed' listed
expect 'quad3: 12 passed, 1 failed' plain missing
"$count" "$here/pass_logs" coloured plain >/dev/null || { echo "all passed, yet it failed" >&2; status=1; }
if "$count" "$here/pass_logs" coloured_failures >/dev/null 2>&1; then
  echo "failures counted, yet it succeeded" >&2
  status=1
fi
exit $status
