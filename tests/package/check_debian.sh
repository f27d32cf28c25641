#!/bin/sh
# Debian's own package checked the way a sponsor checks it, one step per test:
#   check_debian.sh source      WORK       the source package from the tree, in WORK/source
#   check_debian.sh build       WORK JOBS  dpkg-buildpackage -us -uc in a fresh Debian 12 root
#                                          holding build-essential and the Build-Depends alone,
#                                          the Debian test set included, into WORK/built
#   check_debian.sh lintian     WORK       lintian, pedantic tags too, on the .changes: nothing
#   check_debian.sh chroot      WORK       a Debian 12 chroot for autopkgtest, in WORK/autopkgtest-root
#   check_debian.sh autopkgtest WORK       debian/tests against the built package in that chroot,
#                                          which it removes
#   check_debian.sh reprotest   WORK       the source package built twice, varied: the same bytes
#   check_debian.sh copyright   WORK       debian/copyright is LICENSE's, and licensecheck finds no other
set -eu

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# the WORK/DIR/quad3_*SUFFIX there is, exactly one
one() {
  set -- "$1"/quad3_*"$2"
  if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "want one such file, found: $*"; fi
  echo "$1"
}

# Runs the command quietly into LOG, shown (its end) only when it fails.
logged() {
  log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 60 "$log" >&2; fail "$* (the whole log: $log)"; }
}

step=$1
work=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
case $step in
  source)
    mkdir -p "$work"
    logged "$work/source.log" "$source/scripts/debian_package.sh" "$work/source" -S -d
    one "$work/source" .dsc
    ;;
  build)
    dsc=$(one "$work/source" .dsc)
    rm -rf "$work/built"
    mkdir -p "$work/built"
    # The root is built, used and thrown away by mmdebstrap; its hooks run with
    # /dev, /proc and /dev/pts mounted, as the tests in a pseudo-terminal need.
    # shellcheck disable=SC2016 # the hooks' own "$1" is the root
    logged "$work/build.log" mmdebstrap --variant=buildd --quiet \
      --customize-hook='mkdir "$1/build"' \
      --customize-hook="copy-in $(echo "$dsc" "$(dirname "$dsc")"/quad3_*.tar.*) /build" \
      --customize-hook="chroot \"\$1\" sh -c 'cd /build && apt-get build-dep -y -q ./$(basename "$dsc") &&
        dpkg-source -x $(basename "$dsc") tree && cd tree &&
        DEB_BUILD_OPTIONS=parallel=$3 dpkg-buildpackage -us -uc'" \
      --customize-hook="sync-out /build $work/built" \
      bookworm /dev/null
    summary=$(grep 'tests passed, .* tests failed out of' "$work/build.log") ||
      fail "the build ran no tests"
    echo "the Debian test set: $summary"
    one "$work/built" _amd64.changes
    ;;
  lintian)
    lintian -I --pedantic --fail-on error,warning,info,pedantic "$(one "$work/built" .changes)"
    ;;
  chroot)
    # Made beside the build, which it does not need.
    root=$work/autopkgtest-root
    rm -rf "$root"
    mkdir -p "$root"
    logged "$work/autopkgtest-root.log" mmdebstrap --variant=apt --quiet bookworm "$root.tar"
    tar -C "$root" -xf "$root.tar"
    rm "$root.tar"
    ;;
  autopkgtest)
    root=$work/autopkgtest-root
    [ -d "$root/usr" ] || fail "no Debian 12 chroot in $root: the chroot step makes it"
    # The chroot's /dev and /proc are mounted in a mount namespace of the
    # test's own, so that they go with it whatever way it ends.
    status=0
    # shellcheck disable=SC2016 # the inner shell's arguments
    unshare --mount --propagation private sh -c '
      mount --rbind /dev "$1/dev" && mount -t proc proc "$1/proc" &&
      autopkgtest --apt-upgrade "$2" "$3" -- chroot "$1"' sh "$root" \
      "$(one "$work/built" _amd64.deb)" "$(one "$work/built" .dsc)" >"$work/autopkgtest.log" 2>&1 ||
      status=$?
    sed -n '/@@@@ summary/,$p' "$work/autopkgtest.log" | grep -E '^[a-z-]+ +(PASS|FAIL|SKIP|FLAKY)' || true
    rm -rf "$root"
    [ $status = 0 ] || { tail -n 40 "$work/autopkgtest.log" >&2; fail "autopkgtest status $status"; }
    ;;
  reprotest)
    # Each variation reprotest runs here but the build user's: that needs a
    # second account made for it. The tests ran in the build step.
    cd "$work/source"
    logged "$work/reprotest.log" env DEB_BUILD_OPTIONS=nocheck \
      reprotest --vary=-user_group --store-dir="$work/reprotest" "$(basename "$(one . .dsc)")" -- null
    grep -A 2 '^Reproduction successful' "$work/reprotest.log" || fail "not reproduced"
    ;;
  copyright)
    cmake -DLICENSE="$source/LICENSE" -DOUTPUT="$work/copyright.expected" \
      -P "$source/packaging/copyright.cmake"
    diff -u "$work/copyright.expected" "$source/debian/copyright" ||
      fail "debian/copyright is not LICENSE in Debian's format (packaging/copyright.cmake)"
    # Files: * names one licence; a file under any other would need a stanza.
    others=$("$source/scripts/source_files.sh" "$source" | (cd "$source" && xargs -0 licensecheck \
      --shortname-scheme=debian) | grep -v ': \(\*No copyright\* \)\?\(Expat\|UNKNOWN\)$' || true)
    [ -z "$others" ] || fail "licences debian/copyright does not name: $others"
    ;;
  *)
    fail "unknown step $step"
    ;;
esac
