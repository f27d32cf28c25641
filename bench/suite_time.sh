#!/bin/sh
# The normal pass's ctest time from the last `make test`, as a row of the
# bench's table: the suite is run by make test, not again here.
#   bench/suite_time.sh BUILD_FOLDER
log="$1/passes/test-build.log"
if [ ! -f "$log" ]; then
  echo "| make test: the normal pass's ctest (s) | no log in $log: run make test first | ≤ 30 s |"
  exit 0
fi
seconds=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$log" | tail -n 1)
when=$(date -u -r "$log" '+%Y-%m-%d %H:%M UTC')
verdict=$(awk -v s="$seconds" 'BEGIN { print (s != "" && s <= 30) ? "met" : "**missed**" }')
echo "| make test: the normal pass's ctest (s), $(nproc) logical CPUs, run of $when |" \
  "${seconds:-none} | ≤ 30 s: $verdict |"
