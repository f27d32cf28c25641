#!/bin/sh
# Wine as the tests use it: a prefix of their own inside the build folder,
# Wine's audio drivers off (nothing may sound at the developer), no display
# and no debugging chatter.
# Usage: wine.sh PREFIX create | remove | run COMMAND...
set -eu

prefix=$1
action=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all
# mscoree and mshtml off as well: wineboot would offer to install Mono and Gecko.
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv,wineoss.drv,winecoreaudio.drv=d;mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

case $action in
  create)
    rm -rf "$prefix"
    wineboot -i
    ;;
  remove)
    wineserver -k 2>/dev/null || true
    # The server's socket lives in a directory of Wine's own under TMPDIR,
    # which the prefix names; it goes with the prefix.
    server=$(cat "$prefix/wineserver" 2>/dev/null || true)
    case $server in
      */*) ;;
      wine-?*) rm -rf "${TMPDIR:-/tmp}/$server" ;;
    esac
    rm -rf "$prefix"
    ;;
  run)
    exec "$@"
    ;;
  *)
    echo "usage: $0 PREFIX create | remove | run COMMAND..." >&2
    exit 2
    ;;
esac
