#!/bin/sh
# Runs one lint over the project's files of its kind:
#   lint.sh ROOT NAME_PATTERN FIRST_LINE_PATTERN TOOL [ARGUMENT...]
# A file is of the kind when its name matches NAME_PATTERN, or its first line
# FIRST_LINE_PATTERN (for scripts named without an extension); both are
# extended regular expressions, and an empty one matches nothing. The files
# are those git tracks, so that a build folder counts wherever it is; in a
# copy of the tree outside git, every file but those of build folders and
# node_modules.
set -eu
[ $# -ge 4 ] || { echo "usage: lint.sh ROOT NAME_PATTERN FIRST_LINE_PATTERN TOOL [ARGUMENT...]" >&2; exit 2; }
cd "$1"
name_pattern=$2
first_line_pattern=$3
shift 3

tree_files() {
  if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    git ls-files
  else
    find . \( -name .git -o -name node_modules -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
      -o -type f -print | sed 's|^\./||'
  fi
}

# Files that git lists but the tree no longer has are left out.
files=$(tree_files | while read -r file; do [ -f "$file" ] && printf '%s\n' "$file"; done |
  awk -v name="$name_pattern" -v first="$first_line_pattern" '
    name != "" && $0 ~ name { print; next }
    first != "" { if ((getline line < $0) > 0 && line ~ first) print; close($0) }')
[ -n "$files" ] || { echo "lint: no files match '$name_pattern' or '$first_line_pattern'" >&2; exit 1; }
# shellcheck disable=SC2086 # one word a file: no name in the tree has a blank
"$@" $files
