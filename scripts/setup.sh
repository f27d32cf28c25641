#!/bin/sh
# Installs what building, running and testing quad3 needs on Debian, and
# nothing when all of it is already there.
set -eu

packages="cmake make g++ clang libgtest-dev libgmock-dev libbenchmark-dev \
libasound2-dev libasound2-plugins alsa-utils libvterm-dev libncurses-dev tmux python3 \
libclang-rt-14-dev"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "setup: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq </dev/null
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing </dev/null >&2
