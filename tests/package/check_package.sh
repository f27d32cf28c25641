#!/bin/sh
# The Debian package checked the way a user meets it, one step per test:
#   check_package.sh build   CPACK_CONFIG WORK   packs WORK/quad3_<version>_<arch>.deb
#   check_package.sh lintian WORK                lintian, pedantic tags too, finds nothing
#   check_package.sh hardened PROGRAM            hardened as Debian hardens its packages
#   check_package.sh unpack  WORK                dpkg-deb -x into WORK/unpacked
#   check_package.sh program WORK FIXTURES       the unpacked program through a pipe and
#                                                its cut sheet for 14.2 MHz
#   check_package.sh manual  WORK                the unpacked manual renders cleanly
#   check_package.sh debian  WORK FIXTURES       installed into a Debian 12 root of its
#                                                architecture (exit 77, skipped, where
#                                                no binfmt_misc runs that root's programs)
#   check_package.sh relocations DEB             depends on the C library its relocations
#                                                and symbols need, named once
# A cross build's program runs after the emulator that QUAD3_RUNNER names.
set -eu

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

the_package() {
  set -- "$1"/quad3_*.deb
  if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "want one package in $(dirname "$1"), found: $*"; fi
  echo "$1"
}

step=$1
shift
case $step in
  build)
    rm -rf "$2"
    umask 022
    cpack -G DEB --config "$1" -B "$2" >"$2.log" 2>&1 || { cat "$2.log" >&2; fail "cpack"; }
    the_package "$2"
    ;;
  lintian)
    lintian -I --pedantic --fail-on error,warning,info,pedantic "$(the_package "$1")"
    ;;
  hardened)
    # Debian 12's start files carry no control-flow note, so no program
    # passes that line.
    hardening-check --nocfprotection "$1"
    ;;
  unpack)
    rm -rf "$1/unpacked"
    dpkg-deb -x "$(the_package "$1")" "$1/unpacked"
    for file in usr/bin/quad3 usr/share/man/man1/quad3.1.gz usr/share/doc/quad3/copyright \
      usr/share/doc/quad3/changelog.gz usr/share/doc/quad3/cut-sheet.schema.json; do
      [ -f "$1/unpacked/$file" ] || fail "the package has no $file"
    done
    ;;
  program)
    # The screen as text, compared with the fixture's rows (its last line is the cursor).
    # shellcheck disable=SC2086
    printf n | LC_ALL=C.UTF-8 ${QUAD3_RUNNER-} "$1/unpacked/usr/bin/quad3" >"$1/farewell" ||
      fail "exit status $?"
    sed '$d' "$2/farewell.txt" | diff -u - "$1/farewell" >&2 || fail "not the farewell screen"
    # shellcheck disable=SC2086
    ${QUAD3_RUNNER-} "$1/unpacked/usr/bin/quad3" 14.2 | diff -u "$2/cut_sheet_14_2.txt" - >&2 ||
      fail "not the cut sheet for 14.2 MHz"
    ;;
  debian)
    # A foreign root's programs (its dpkg, its shell) run only through the
    # kernel's binfmt_misc, which a container may lack: where the package's
    # own program does not start by itself, neither would they.
    package=$(the_package "$1")
    architecture=$(dpkg-deb -f "$package" Architecture)
    if ! "$1/unpacked/usr/bin/quad3" --version >/dev/null 2>&1; then
      echo "skipped: this kernel runs no $architecture program by itself (no binfmt_misc entry)" >&2
      exit 77
    fi
    rm -rf "$1/root"
    mmdebstrap --quiet --variant=apt --architectures="$architecture" --include="$package" \
      bookworm "$1/root" </dev/null >&2 || fail "mmdebstrap"
    chroot "$1/root" quad3 14.2 | diff -u "$2/cut_sheet_14_2.txt" - >&2 ||
      fail "not the cut sheet in the Debian root"
    rm -rf "$1/root"
    ;;
  manual)
    man --warnings -l "$1/unpacked/usr/share/man/man1/quad3.1.gz" >"$1/manual" 2>"$1/warnings"
    [ ! -s "$1/warnings" ] || { cat "$1/warnings" >&2; fail "the manual renders with warnings"; }
    grep -q "EXIT STATUS" "$1/manual" || fail "the manual rendered empty"
    ;;
  relocations)
    # Packed relative relocations need glibc 2.36's loader, which the library
    # scan does not name; without them the C library is needed only as new as
    # the symbol versions the program takes from it. Either way it is named once.
    unpacked=$(mktemp -d)
    dpkg-deb -x "$1" "$unpacked"
    program=$unpacked/usr/bin/quad3
    packed=$(readelf -d "$program" | grep -c '(RELR)' || true)
    symbols=$(readelf -V "$program" | sed -n 's/.*Name: GLIBC_\([0-9.]*\) .*/\1/p' | sort -V | tail -n 1)
    rm -rf "$unpacked"
    depends=$(dpkg-deb -f "$1" Depends)
    echo "packed relocations: $packed; newest symbol version: $symbols; Depends: $depends"
    libc=$(echo "$depends" | tr ',' '\n' | sed -n 's/^ *libc6 (>= \([0-9.]*\))$/\1/p')
    [ "$(echo "$libc" | wc -w)" = 1 ] || fail "libc6 is not named once, with a version"
    if [ "$packed" != 0 ]; then
      dpkg --compare-versions "$libc" ge 2.36 ||
        fail "packed relocations, yet the package does not depend on libc6 (>= 2.36)"
    else
      dpkg --compare-versions "$libc" le "$symbols" ||
        fail "no packed relocations, yet the package asks libc6 $libc for symbols of $symbols"
    fi
    ;;
  *)
    fail "unknown step $step"
    ;;
esac
