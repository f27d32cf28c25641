#!/bin/sh
# The release built a second time from a copy of the sources in another
# folder, with another umask, time zone, locale and job count and a clock a
# month ahead; each artifact's SHA-256 is shown beside the first build's, and
# they must be equal. The copy's release is checked as a user would check it.
#   scripts/reproducible.sh DIST JOBS [LOG]
# DIST holds the first build's release (make release); LOG gets one line per
# check, "passed: ..." or "failed: ...".
set -eu
first=$(cd "$1" && pwd)
jobs=$2
log=${3:-/dev/null}
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quad3-again.XXXXXX")
trap 'rm -rf "$work"' EXIT
: >"$log"
failures=0

check() { # check DESCRIPTION COMMAND...: runs the command, logs the verdict
  description=$1
  shift
  if "$@"; then
    echo "passed: $description" >>"$log"
  else
    echo "failed: $description" | tee -a "$log" >&2
    failures=$((failures + 1))
  fi
}

# The working tree as it is, committed or not, without what git ignores.
mkdir "$work/src"
(cd "$source" && scripts/source_files.sh | tar --null -T - -cf -) | tar -xf - -C "$work/src"
# As from a fresh clone, the copy installs its node packages itself (from
# npm's cache, where the first build left them) while make runs its other
# jobs beside it.

# Everything the first build had, the other way round.
[ "$(umask)" = 0022 ] && mask=0002 || mask=0022
[ "${LANG-}" = C ] && language=C.UTF-8 || language=C
# make's own jobs, as `make -j8 release` would run them.
[ "$jobs" = 8 ] && again_jobs=7 || again_jobs=8
# The same time as the first build: SOURCE_DATE_EPOCH if set, else the last commit's.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct)}
echo "reproducible: building the release again in $work/src (umask $mask, TZ=Asia/Kathmandu," \
  "LANG=$language, make -j$again_jobs, the clock 30 days ahead)"
if ! (cd "$work/src" && umask "$mask" && unset LC_ALL &&
  env TZ=Asia/Kathmandu LANG="$language" SOURCE_DATE_EPOCH="$epoch" \
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
  faketime -f +30d make -j"$again_jobs" release DIST="$work/dist") \
  >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  check "the release builds a second time" false
  exit 1
fi

# Each artifact's SHA-256, here and again, side by side.
printf '%-36s %-64s %s\n' artifact "first build ($source)" "second build"
while read -r sum name; do
  name=${name#\*}
  again=$(sha256sum <"$work/dist/$name" | cut -d' ' -f1)
  printf '%-36s %s %s\n' "$name" "$sum" "$again"
  check "$name is the same byte for byte" [ "$sum" = "$again" ]
done <"$first/SHA256SUMS"
# The program inside the zip too, as a Windows user runs it.
exe_sum() { unzip -p "$1"/quad3-*-windows-x86_64.zip quad3.exe | sha256sum | cut -d' ' -f1; }
sum=$(exe_sum "$first")
again=$(exe_sum "$work/dist")
printf '%-36s %s %s\n' quad3.exe "$sum" "$again"
check "quad3.exe is the same byte for byte" [ "$sum" = "$again" ]

# The release as its user checks it: the sums, and a zip for Windows. Each
# check's inner shell expands its own arguments.
# shellcheck disable=SC2016
check "sha256sum -c SHA256SUMS passes in the release folder" \
  sh -c 'cd "$1" && sha256sum --quiet -c SHA256SUMS' sh "$work/dist"
zip=$(echo "$work"/dist/quad3-*-windows-x86_64.zip)
# shellcheck disable=SC2016
check "the Windows zip holds exactly LICENSE.txt, README.txt and quad3.exe" \
  sh -c '[ "$(unzip -Z1 "$1" | sort | tr "\n" " ")" = "LICENSE.txt README.txt quad3.exe " ]' sh "$zip"
# shellcheck disable=SC2016
check "README.txt and LICENSE.txt in the zip end every line with CR LF" \
  sh -c '! unzip -p "$1" README.txt LICENSE.txt | grep -q "[^$2]\$\|^\$"' sh "$zip" "$(printf '\r')"
[ "$failures" = 0 ]
