#!/bin/sh
# Debian's source package made from the source tree as it is, then built:
#   scripts/debian_package.sh WORK [DPKG-BUILDPACKAGE-OPTION...]
# The tree's files (scripts/source_files.sh) are copied to
# WORK/quad3-<version>, the orig tarball is made of them less debian/, and
# dpkg-buildpackage -us -uc runs there with the options given (-S: the source
# package alone); what it makes is left in WORK.
set -eu
work=$1
shift
source=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
tree=$work/quad3-$upstream
rm -rf "$work"
mkdir -p "$tree"
(cd "$source" && scripts/source_files.sh | tar --null -T - -cf -) | tar -xf - -C "$tree"
# Whoever builds, with whatever umask and whenever: the same modes, owner and
# times, the latest entry's date in the changelog, which is also the time
# dpkg-buildpackage gives everything it makes when nothing else says one.
chmod -R u+rwX,go=rX "$tree"
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
tar -C "$work" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --exclude="quad3-$upstream/debian" -cf - "quad3-$upstream" |
  gzip -9n >"$work/quad3_$upstream.orig.tar.gz"
cd "$tree"
dpkg-buildpackage -us -uc "$@"
