#!/bin/sh
# Installs the Debian packages that one make command needs, and nothing when
# all of them are already there:
#   scripts/setup.sh GROUP...     e.g. scripts/setup.sh run
#   scripts/setup.sh --list GROUP print the group's packages, one a line
# Everything missing is installed in one apt-get transaction, so a failure
# leaves nothing half-installed. Without root it uses sudo; without sudo it
# names the missing packages and the command that installs them, and stops.
set -eu

# One group a line: its name, then packages and other groups (@name).
groups='
run      g++ cmake make libasound2-dev libfast-float-dev
package  @run dpkg-dev file
bench    @run libbenchmark-dev libncurses-dev libvterm-dev python3 strace
windows  cmake make g++-mingw-w64-x86-64-posix zip
web      cmake make libfast-float-dev emscripten nodejs chromium
test     @run @package @windows @web clang libclang-rt-14-dev libgtest-dev libgmock-dev
test     libvterm-dev tmux python3 python3-jsonschema lintian man-db wine wine64
'
# Why libasound2-dev in run: the terminal host opens the sound library at
# run time, but takes the types of its functions from the ALSA headers.
# Why g++-mingw-w64-x86-64-posix: the plain metapackage brings the win32-threads
# compiler too (about 450 MB), which has no std::thread. Why wine64 beside wine:
# without recommends, wine alone cannot run a 64-bit program.

usage() {
  echo "usage: scripts/setup.sh [--list] GROUP..." >&2
  echo "groups: $(printf '%s\n' "$groups" | awk 'NF { print $1 }' | sort -u | tr '\n' ' ')" >&2
  exit 2
}

# The packages of the named groups, each once, in the order first named.
packages_of() {
  printf '%s\n' "$groups" | awk -v wanted="$*" '
    NF { for (i = 2; i <= NF; i++) members[$1] = members[$1] " " $i; known[$1] = 1 }
    function expand(group,    n, parts, i) {
      if (!(group in known)) { print "setup: no group " group > "/dev/stderr"; failed = 1; return }
      if (group in expanded) return
      expanded[group] = 1
      n = split(members[group], parts, " ")
      for (i = 1; i <= n; i++) {
        if (substr(parts[i], 1, 1) == "@") expand(substr(parts[i], 2))
        else if (!(parts[i] in seen)) { seen[parts[i]] = 1; print parts[i] }
      }
    }
    END { n = split(wanted, names, " "); for (g = 1; g <= n; g++) expand(names[g]); exit failed }'
}

list=false
if [ "${1-}" = --list ]; then
  list=true
  shift
fi
[ $# -gt 0 ] || usage
packages=$(packages_of "$@") || usage
if $list; then
  [ -z "$packages" ] || printf '%s\n' "$packages"
  exit 0
fi

# npm comes with nodejs from some sources and is a package of its own in
# Debian; the package is only asked for when the command is missing, since it
# does not install beside another source's node.
case " $(echo $packages) " in
  *" nodejs "*) command -v npm >/dev/null 2>&1 || packages="$packages npm" ;;
esac

# The browser tests' node packages, as package-lock.json pins them, for the
# groups that bring node; again only when the lock file changed since.
install_node_packages() {
  case " $(echo $packages) " in *" nodejs "*) ;; *) return 0 ;; esac
  cd "$(dirname "$0")/.."
  if cmp -s package-lock.json node_modules/.quad3-installed-lock; then return 0; fi
  echo "setup: installing the node packages of package-lock.json" >&2
  npm ci --no-audit --no-fund --loglevel=error </dev/null >&2
  cp package-lock.json node_modules/.quad3-installed-lock
}

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -z "$missing" ]; then
  install_node_packages
  exit 0
fi

command="apt-get update && apt-get install --no-install-recommends$missing"
if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1; then
  sudo="sudo"
else
  echo "setup: these Debian packages are missing:$missing" >&2
  echo "setup: there is no sudo here; as root, run:" >&2
  echo "  $command" >&2
  exit 1
fi

echo "setup: installing$missing" >&2
$sudo apt-get update -qq </dev/null
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing \
  </dev/null >&2
install_node_packages
