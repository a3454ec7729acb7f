#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time over the committed
# seed corpus. Usage: tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "clang++ is missing (Debian package clang)"; exit 1; }
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
# The targets run side by side, one per core or so, each for the full time.
declare -A findings pids
for target in layout phrases codec recovery; do
  findings[$target]=$(mktemp -d)
  # New inputs go to a scratch folder; the committed seeds are only read.
  (cd "${findings[$target]}" && exec "$OLDPWD/build-fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=0 "${findings[$target]}" "$OLDPWD/tests/fuzz/corpus/$target" \
      >"${findings[$target]}.log" 2>&1) &
  pids[$target]=$!
done
passed=0
failed=0
for target in layout phrases codec recovery; do
  echo "fuzz_$target: ${seconds}s"
  if wait "${pids[$target]}"; then
    tail -n 3 "${findings[$target]}.log"
    passed=$((passed + 1))
    rm -rf "${findings[$target]}" "${findings[$target]}.log"
  else
    tail -n 40 "${findings[$target]}.log"
    failed=$((failed + 1))
    echo "fuzz_$target found a fault; the input that shows it is in ${findings[$target]}"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
