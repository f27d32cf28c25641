#!/bin/bash
# A whole session in a real terminal emulator, as a person would have it:
# quad3 runs in a tmux pane of 80 x 25, keys go in with send-keys, and the
# pane's text is compared with the same fixtures the scripted tests use.
# Usage: tmux_session.sh QUAD3_BINARY FIXTURE_DIR
set -euo pipefail

binary=$1
fixtures=$2
export LC_ALL=C.UTF-8 TERM=xterm-256color
# Tones ring the bell, never the machine's speakers: see no_sound_device.conf.
unset SSH_CONNECTION SSH_TTY
export ALSA_CONFIG_PATH="$(cd "$(dirname "$0")" && pwd)/no_sound_device.conf"
work=$(mktemp -d)
socket="quad3-e2e-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- pane:" >&2
  tm capture-pane -p -t e2e >&2 || true
  exit 1
}

# The pane's shell records the terminal settings around the program and its status.
tm new-session -d -s e2e -x 80 -y 25 \
  "stty -g >'$work/before'; '$binary'; echo \$? >'$work/status'; stty -g >'$work/after'; sleep 600"

wait_for() {  # text that must appear in the pane
  for _ in $(seq 1 200); do
    tm capture-pane -p -t e2e | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "timed out waiting for '$1'"
}

expect_screen() {  # fixture name
  sed '$d' "$fixtures/$1.txt" >"$work/expected"
  tm capture-pane -p -t e2e >"$work/actual"
  diff -u "$work/expected" "$work/actual" >&2 || fail "screen differs from fixture $1"
}

expect_cursor() {  # 1-based row and column
  local at
  at=$(tm display-message -p -t e2e '#{cursor_y} #{cursor_x}')
  [ "$at" = "$(($1 - 1)) $(($2 - 1))" ] || fail "cursor at $at (0-based), want row $1 column $2"
}

wait_for "WOULD YOU LIKE TO USE THE PROGRAM"
expect_screen introduction

tm send-keys -t e2e y
wait_for "ENTER THE CENTER FREQUENCY"
# A wrong key: the message appears, the field restarts at its first cell.
tm send-keys -t e2e 1 4 X
wait_for "OUT OF RANGE"
expect_screen entry_bad_key
expect_cursor 4 63
tm send-keys -t e2e 1 4 . 2
wait_for "14.2"
expect_cursor 4 67
tm send-keys -t e2e Enter
wait_for "DESIGN ANOTHER 3 ELEMENT QUAD"
expect_screen results_after_bad_key

# A second design starts from a cleared screen.
tm send-keys -t e2e y
wait_for "ENTER THE CENTER FREQUENCY"
tm send-keys -t e2e 1 4 . 2 BSpace 2 Enter
wait_for "DESIGN ANOTHER 3 ELEMENT QUAD"
expect_screen results_14_2

tm send-keys -t e2e n
for _ in $(seq 1 200); do [ -s "$work/after" ] && break; sleep 0.05; done
[ -s "$work/after" ] || fail "program did not exit after N"
expect_screen farewell
expect_cursor 13 1
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
cmp -s "$work/before" "$work/after" || fail "terminal settings not restored: $(cat "$work/before") vs $(cat "$work/after")"
echo "tmux session: introduction, wrong key, two designs and farewell match; settings restored"
