#!/bin/sh
# Through pipes the Windows build writes byte for byte what the Linux build
# writes, screens and cut sheets, with the same exit status and nothing on
# standard error, so the same scripts work with both.
# Usage: pipe_matches_linux.sh LINUX_QUAD3 WINDOWS_QUAD3_EXE
set -eu

linux=$1
windows=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# printf %b escapes: the results, the farewell, input that ends at once, and
# wrong keys, a rub-out and two designs before the input ends, and two
# designs before the farewell.
for keys in 'y14.2\r' 'n' '' 'y1X4\b14.2\ry500\r' 'y14.2\ry500\rn'; do
  printf %b "$keys" | LC_ALL=C.UTF-8 "$linux" >"$work/linux" 2>"$work/linux.err" ||
    fail "Linux build failed for '$keys'"
  printf %b "$keys" | wine "$windows" >"$work/windows" 2>"$work/windows.err" ||
    fail "Windows build exited $? for '$keys'"
  [ -s "$work/linux" ] || fail "Linux build wrote nothing for '$keys'"
  cmp "$work/linux" "$work/windows" >&2 || {
    diff "$work/linux" "$work/windows" >&2 || true
    fail "outputs differ for '$keys'"
  }
  [ ! -s "$work/windows.err" ] || fail "Windows build wrote on standard error: $(cat "$work/windows.err")"
done

# Cut sheets: the same bytes, LF line ends included, in every format.
for arguments in '--format csv 14.2 21.2' '14.2 21.2' '--format json 14.2'; do
  # shellcheck disable=SC2086 # the words are the arguments
  "$linux" $arguments >"$work/linux" || fail "Linux build failed for '$arguments'"
  # shellcheck disable=SC2086
  wine "$windows" $arguments >"$work/windows" 2>"$work/windows.err" ||
    fail "Windows build exited $? for '$arguments'"
  cmp "$work/linux" "$work/windows" >&2 || {
    od -c "$work/windows" | head >&2
    fail "cut sheets differ for '$arguments'"
  }
  [ ! -s "$work/windows.err" ] || fail "Windows build wrote on standard error: $(cat "$work/windows.err")"
done
# Cut sheets from standard input, a bad line among them named alike.
frequencies='14.2 21.2\r\n14,2\n146\n'
for format in text csv json; do
  linux_status=0
  windows_status=0
  printf "%b" "$frequencies" | "$linux" --format "$format" - >"$work/linux" 2>"$work/linux.err" ||
    linux_status=$?
  printf "%b" "$frequencies" | wine "$windows" --format "$format" - >"$work/windows" 2>"$work/windows.err" ||
    windows_status=$?
  [ "$linux_status:$windows_status" = 1:1 ] ||
    fail "standard input, $format: status $linux_status on Linux, $windows_status on Windows"
  cmp "$work/linux" "$work/windows" >&2 || fail "standard input's $format sheets differ"
  cmp "$work/linux.err" "$work/windows.err" >&2 || fail "standard input's $format messages differ"
done
# Keys without end and a reader that goes: the program ends, with status 1
# where Linux has SIGPIPE, and says nothing.
{
  status=0
  yes "$(printf 'y14.2\r')" | timeout 20 wine "$windows" 2>"$work/windows.err" || status=$?
  echo "$status" >"$work/status"
} | head -c 3000 >/dev/null
status=$(cat "$work/status")
[ "$status" = 1 ] || fail "keys without end into a reader gone: status $status"
[ ! -s "$work/windows.err" ] || fail "a reader gone is said on standard error: $(cat "$work/windows.err")"
echo "pipes: the Windows build writes what the Linux build writes"
