#!/usr/bin/env bash
# Runs every benchmark built in the given build folder (default: build-bench) and prints its results.
set -uo pipefail
build="${1:-build-bench}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
found=0
for bench in "$build"/bin/bench_*; do
  [ -x "$bench" ] || continue
  found=1
  echo "== $(basename "$bench")"
  "$bench" || status=1
done
if [ "$found" -eq 0 ]; then
  echo "No benchmarks in $build/bin; build with -DKORVI_BENCH=ON" >&2
  exit 1
fi
exit $status
