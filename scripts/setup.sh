#!/bin/sh
# Installs the Debian packages that one make command needs, and nothing when
# all of them are already there:
#   scripts/setup.sh GROUP...     e.g. scripts/setup.sh run
#   scripts/setup.sh --list GROUP print the group's packages, one a line
# Everything missing is installed in one apt-get transaction, so a failure
# leaves nothing half-installed. Without root it uses sudo; without sudo it
# names the missing packages and the command that installs them, and stops.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# One group a line: its name, then packages and other groups (@name). +node
# stands for the node packages that package-lock.json pins, +node-build for
# only those the browser build itself uses (package.json's dependencies),
# +node-zig for zig, pinned apart in cmake/zig/package-lock.json.
groups='
run      g++ cmake make libasound2-dev libfast-float-dev
package  @run dpkg-dev file
bench    @run libbenchmark-dev libncurses-dev libvterm-dev python3 strace chromium +node
bench    @windows wine wine64
windows  cmake make g++-mingw-w64-x86-64-posix zip
arm64    @package g++-aarch64-linux-gnu qemu-user-static binfmt-support mmdebstrap libc6:arm64
arm64    libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libvterm-dev:arm64 libasound2-dev:arm64
armhf    @package g++-arm-linux-gnueabihf qemu-user-static binfmt-support mmdebstrap libc6:armhf
armhf    libstdc++6:armhf libgtest-dev:armhf libgmock-dev:armhf libvterm-dev:armhf libasound2-dev:armhf
web      cmake make libfast-float-dev emscripten nodejs librsvg2-bin fonts-dejavu-core fonts-liberation2
web      +node-build
source   dpkg-dev debhelper
debian   @run @source devscripts lintian libgtest-dev libgmock-dev libvterm-dev tmux python3
debian   python3-jsonschema
macos    cmake make libfast-float-dev python3 llvm-14 +node-zig
reproducible @package @arm64 @armhf @windows @web @source @macos faketime unzip
test     @run @reproducible @debian @macos clang libclang-rt-14-dev man-db wine wine64 chromium +node
test     poppler-utils clang-format pyflakes3 shellcheck mmdebstrap autopkgtest reprotest disorderfs
test     licensecheck firefox-esr xvfb xauth python3-gi python3-gi-cairo gir1.2-webkit2-4.1
'
# Why libasound2-dev in run: the terminal host opens the sound library at
# run time, but takes the types of its functions from the ALSA headers.
# Why g++-mingw-w64-x86-64-posix: the plain metapackage brings the win32-threads
# compiler too (about 450 MB), which has no std::thread. Why wine64 beside wine:
# without recommends, wine alone cannot run a 64-bit program. Why chromium and
# the tests' node packages only in test and bench: building the site needs
# neither, only its tests and figures do; it takes its minifier from npm and
# draws its icons with librsvg2-bin, and reads the cell's width for the first
# paint from the fonts-dejavu-core and fonts-liberation2 files. devscripts
# brings hardening-check; faketime moves the clock of the second build that
# make reproducible compares. Why poppler-utils: the browser test reads the
# text of the printed page with pdftotext, and rasters it with pdftoppm. The
# lints of the C++, the Python and the shell are clang-format, pyflakes3
# and shellcheck; the JavaScript's (ESLint) is a node package. Why
# firefox-esr, xvfb, xauth and the WebKitGTK bindings: the browser tests run in all three
# engines, WebKitGTK from Debian's python3 under a virtual X server
# (python3-gi-cairo hands over its screenshots).
# Why the ARM groups hold the target's own C library, C++ runtime,
# GoogleTest, libvterm and sound library (name:architecture, Debian's
# multiarch packages): the tests run the target's programs under
# qemu-user-static, which loads them from the multiarch folders; the cross
# compiler's own copies are for linking only. binfmt-support and mmdebstrap
# put the package into a Debian root of its architecture, where the kernel
# has binfmt_misc.
# debian brings what debian/control's Build-Depends name (the build checks
# it), source what the release's source package needs (debian/rules clean),
# and test the tools that build Debian's package in a Debian 12 root and check
# it there (mmdebstrap, autopkgtest, reprotest with disorderfs for its
# file-order variation).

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
node_packages=none
if printf '%s\n' "$packages" | grep -qx '+node'; then
  node_packages=all
elif printf '%s\n' "$packages" | grep -qx '+node-build'; then
  node_packages=build
fi
zig=false
if printf '%s\n' "$packages" | grep -qx '+node-zig'; then
  zig=true
fi
packages=$(printf '%s\n' "$packages" | grep -vx -e '+node' -e '+node-build' -e '+node-zig' || true)
if $list; then
  [ -z "$packages" ] || printf '%s\n' "$packages"
  exit 0
fi

# The node packages come with npm, which comes with nodejs from some sources
# and is a package of its own in Debian; the package is only asked for when
# the command is missing, since it does not install beside another source's
# node.
if { [ "$node_packages" != none ] || $zig; } && ! command -v npm >/dev/null 2>&1; then
  for p in nodejs npm; do
    printf '%s\n' "$packages" | grep -qx "$p" || packages="$packages
$p"
  done
fi

# The node packages as package-lock.json pins them, all or the build's
# alone, again only when the lock file changed since.
install_node_packages() {
  [ "$node_packages" != none ] || return 0
  cd "$(dirname "$0")/.."
  marker=node_modules/.quad3-installed-lock
  if cmp -s package-lock.json "$marker-all"; then return 0; fi
  if [ "$node_packages" = build ] && cmp -s package-lock.json "$marker-build"; then return 0; fi
  echo "setup: installing the node packages of package-lock.json ($node_packages)" >&2
  if [ "$node_packages" = all ]; then
    npm ci --prefer-offline --no-audit --no-fund --loglevel=error </dev/null >&2
  else
    npm ci --prefer-offline --omit=dev --no-audit --no-fund --loglevel=error </dev/null >&2
  fi
  rm -f "$marker"-*
  cp package-lock.json "$marker-$node_packages"
}

# zig as cmake/zig/package-lock.json pins it, in cmake/zig/node_modules.
install_zig() {
  $zig || return 0
  cd "$root/cmake/zig"
  marker=node_modules/.quad3-installed-lock
  if cmp -s package-lock.json "$marker"; then return 0; fi
  echo "setup: installing zig as cmake/zig/package-lock.json pins it" >&2
  npm ci --prefer-offline --no-audit --no-fund --loglevel=error </dev/null >&2
  cp package-lock.json "$marker"
}

# Elsewhere than on Debian (a Mac, say) nothing can be checked or installed:
# the build needs CMake, make, a C++20 compiler and fast_float.
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup: not a Debian system; install CMake, make, a C++20 compiler and fast_float" \
    "yourself (on macOS: xcode-select --install; brew install cmake fast_float)" >&2
  exit 0
fi

# One setup at a time in a checkout: make -j runs several groups' setups at
# once, and apt and npm would trip over each other.
exec 9<"$0"
flock 9

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -z "$missing" ]; then
  install_node_packages
  (install_zig)
  exit 0
fi

# A package of another architecture (name:architecture) is only found once
# dpkg knows that architecture.
architectures=""
# shellcheck disable=SC2086
for architecture in $(printf '%s\n' $missing | sed -n 's/.*:\(.*\)/\1/p' | sort -u); do
  dpkg --print-foreign-architectures | grep -qx "$architecture" ||
    architectures="$architectures $architecture"
done
command="apt-get update && apt-get install --no-install-recommends$missing"
for architecture in $architectures; do
  command="dpkg --add-architecture $architecture && $command"
done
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

# apt's progress and debconf's notices go to a log, shown in full only when
# something failed.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quietly() {
  if ! "$@" </dev/null >"$log" 2>&1; then
    cat "$log" >&2
    echo "setup: failed: $*" >&2
    exit 1
  fi
}

# Another checkout's setup may hold apt's lock for a while: wait for it.
apt_get="$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900"

# apt-get install with a line of progress: on a terminal at least every 10 s,
# otherwise one as each step (download, unpacking and setting up) begins.
# apt writes its progress to descriptor 3, one line a change.
install_with_progress() {
  status_file=$(mktemp)
  # shellcheck disable=SC2086
  $apt_get install -y -qq --no-install-recommends -o APT::Status-Fd=3 "$@" \
    3>"$status_file" </dev/null >"$log" 2>&1 &
  installer=$!
  [ -t 2 ] && every=10 || every=0
  shown_step="" shown_at=0 elapsed=0
  while kill -0 "$installer" 2>/dev/null; do
    sleep 1
    elapsed=$((elapsed + 1))
    line=$(progress_line "$status_file")
    step=${line%%:*}
    if [ -n "$line" ] && { [ "$step" != "$shown_step" ] ||
      { [ "$every" -gt 0 ] && [ $((elapsed - shown_at)) -ge "$every" ]; }; }; then
      echo "setup: $line" >&2
      shown_step=$step shown_at=$elapsed
    fi
  done
  result=0
  wait "$installer" || result=$?
  rm -f "$status_file"
  if [ "$result" != 0 ]; then
    cat "$log" >&2
    echo "setup: failed: apt-get install $*" >&2
    exit 1
  fi
}

# The newest progress in apt's status lines, in words.
progress_line() {
  awk -F: -v packages="$package_count" -v mib="$download_mib" '
    $1 == "dlstatus" { step = "downloading"; percent = $3 }
    $1 == "pmstatus" { step = "unpacking and setting up"; percent = $3 }
    $1 == "pmstatus" && $4 ~ /^Installed / { set_up++ }
    END {
      if (step == "downloading")
        printf "downloading: %.1f of %.1f MiB\n", percent * mib / 100, mib
      else if (step != "")
        printf "unpacking and setting up: %d of %d packages set up (%d %%)\n", set_up, packages, percent
    }' "$1"
}

# sudo asks for its password here, before the log takes its prompt.
[ -z "$sudo" ] || sudo -v
for architecture in $architectures; do
  quietly $sudo dpkg --add-architecture "$architecture"
done
# shellcheck disable=SC2086
quietly $apt_get update -qq
# One line before installing: what was asked for, how many packages that
# makes, and what it all downloads.
# shellcheck disable=SC2086
quietly $apt_get install --simulate -qq --no-install-recommends $missing
package_count=$(grep -c '^Inst ' "$log" || true)
# shellcheck disable=SC2086
quietly $apt_get install --print-uris -qq --no-install-recommends $missing
download_mib=$(awk 'substr($0, 1, 1) == "\047" { bytes += $3 } END { printf "%.1f", bytes / 1048576 }' "$log")
echo "setup: installing$missing ($package_count packages with what they need, $download_mib MiB to download)" >&2
# shellcheck disable=SC2086
install_with_progress $missing
install_node_packages
(install_zig)
