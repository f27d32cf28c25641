#!/bin/sh
# The source tree's files, NUL-separated: the working tree as it is,
# committed or not, without what git ignores. A copy of the tree that is no
# git repository (make reproducible's second build) lists the same files
# through a throwaway one.
#   scripts/source_files.sh [TREE]
set -eu
cd "${1:-$(dirname "$0")/..}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z --cached --others --exclude-standard; }
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/quad3-files.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  git init -q "$scratch"
  list() { git --git-dir="$scratch/.git" --work-tree=. ls-files -z --others --exclude-standard; }
fi
# A file git still knows but the tree no longer has is left out.
# shellcheck disable=SC2016 # the inner shell's arguments
list | xargs -0 sh -c 'for f; do [ -f "$f" ] && printf "%s\0" "$f"; done' sh
