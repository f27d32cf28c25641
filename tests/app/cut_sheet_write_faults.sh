#!/bin/bash
# Cut sheets whose output fails, in every format: a file-size limit and a
# full disk each give one line naming the cause and where the output was cut
# off, what came before staying as written; a pipe whose reader has gone
# ends the program quietly, by SIGPIPE on Linux and with status 1 on Windows.
# Usage: cut_sheet_write_faults.sh linux QUAD3 | windows QUAD3_EXE (run under wine)
set -u

platform=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
  echo "FAIL: $*" >&2
  failed=1
}

quad3() {
  # shellcheck disable=SC2086 # the emulator's words, if any, on purpose
  if [ "$platform" = windows ]; then wine "$program" "$@"; else ${QUAD3_RUNNER-} "$program" "$@"; fi
}

# what came of a run, what should have, and which run it was
expect() {
  [ "$1" = "$2" ] || fail "$3: got '$1', wanted '$2'"
}

# A thousand frequencies: every sheet format's output is beyond a pipe's 64 KiB.
mapfile -t frequencies < <(awk 'BEGIN { for (i = 0; i < 1000; i++) print 1 + i * 0.499 }')
reader_gone_status=$([ "$platform" = windows ] && echo 1 || echo $((128 + 13)))

for format in text csv json; do
  quad3 --format "$format" "${frequencies[@]}" >"$work/whole" || fail "$format: the whole run failed"

  # Windows has no file-size limit, and Wine itself is ended by the signal.
  if [ "$platform" = linux ]; then
    (ulimit -f 1 && exec ${QUAD3_RUNNER-} "$program" --format "$format" "${frequencies[@]}") >"$work/cut" 2>"$work/err"
    status=$?
    expect "$status:$(wc -c <"$work/cut"):$(cat "$work/err")" \
      "1:1024:quad3: cannot write the cut sheet: File too large; the output is cut off after 1024 bytes" \
      "$format, ulimit -f 1"
    cmp -s -n 1024 "$work/cut" "$work/whole" || fail "$format: the first 1024 bytes differ"
  fi

  quad3 --format "$format" "${frequencies[@]}" >/dev/full 2>"$work/err"
  expect "$?:$(cat "$work/err")" \
    "1:quad3: cannot write the cut sheet: No space left on device; the output is cut off after 0 bytes" \
    "$format, /dev/full"

  quad3 --format "$format" "${frequencies[@]}" 2>"$work/err" | head -1 >/dev/null
  expect "${PIPESTATUS[0]}:$(cat "$work/err")" "$reader_gone_status:" "$format, | head -1"
done
[ "$failed" = 0 ] && echo "cut sheets: every write fault as the shell user expects"
exit "$failed"
