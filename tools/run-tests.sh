#!/usr/bin/env bash
# Runs every test of one build folder headless and prints CTest's summary.
set -uo pipefail
build=${1:?build folder}
export QT_QPA_PLATFORM=offscreen
# The per-user settings store must never be the developer's own.
export XDG_CONFIG_HOME=$(mktemp -d)
# Nor its data folder, where the program keeps recovery copies.
export XDG_DATA_HOME=$(mktemp -d)
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
rc=$?
rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
exit $rc
