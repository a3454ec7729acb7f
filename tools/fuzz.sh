#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time over the committed
# seed corpus. Usage: tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "clang++ is missing (Debian package clang)"; exit 1; }
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
passed=0
failed=0
for target in layout phrases codec; do
  findings=$(mktemp -d)
  echo "fuzz_$target: ${seconds}s"
  # New inputs go to a scratch folder; the committed seeds are only read.
  if (cd "$findings" && "$OLDPWD/build-fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$findings" "$OLDPWD/tests/fuzz/corpus/$target" 2>&1 | tail -n 3); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "fuzz_$target found a fault; the input that shows it is in $findings"
    continue
  fi
  rm -rf "$findings"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
