#!/usr/bin/env bash
# Runs every benchmark of one build folder headless and prints its results.
set -uo pipefail
build=${1:?build folder}
export QT_QPA_PLATFORM=offscreen
rc=0
for bench in "$build"/bin/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" || rc=1
done
exit $rc
