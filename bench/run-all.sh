#!/usr/bin/env bash
# Runs every benchmark of one build folder headless and prints its results.
# Usage: bench/run-all.sh [build folder] [QtTest options...]
set -uo pipefail
build=${1:-build-bench}
shift || true
export QT_QPA_PLATFORM=offscreen
# The per-user settings store must never be the developer's own.
export XDG_CONFIG_HOME=$(mktemp -d)
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
rc=0
shopt -s nullglob
for exe in "$build"/bin/bench_*; do
  [ -x "$exe" ] || continue
  echo "== $(basename "$exe")"
  "$exe" "$@" > "$XDG_RUNTIME_DIR/out" 2>&1 || rc=1
  grep -v -e '^QWARN' -e 'does not support' "$XDG_RUNTIME_DIR/out"
done
rm -rf "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
exit $rc
