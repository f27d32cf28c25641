#!/bin/sh
# One line over the test passes: how many checks passed and failed in all.
#   scripts/count_passes.sh LOG_DIR PASS...
# Each pass left LOG_DIR/PASS.log: ctest's output, whose summary line counts,
# or lines of "passed: ..." and "failed: ...". A pass without a count (it did
# not get as far as its tests) is one failure. ctest colours its log too when
# its output is a terminal, so colour codes are dropped before matching.
set -eu
dir=$1
shift
passed=0
failed=0
for pass in "$@"; do
  counts=$(awk '
    { gsub(/\033\[[0-9;]*m/, "") }
    / tests failed out of / { total = $NF; bad = $4; ctest = 1 }
    /^passed: / { good++ }
    /^failed: / { worse++ }
    END {
      if (ctest) print total - bad, bad
      else if (good + worse) print good + 0, worse + 0
    }' "$dir/$pass.log" 2>/dev/null || true)
  if [ -z "$counts" ]; then
    echo "quad3: the $pass pass ran no tests" >&2
    counts="0 1"
  fi
  passed=$((passed + ${counts% *}))
  failed=$((failed + ${counts#* }))
done
echo "quad3: $passed passed, $failed failed"
[ "$failed" = 0 ]
