#!/usr/bin/env bash
# Runs every benchmark of one build folder and ends with one table of medians.
#   - each QtTest benchmark (bin/bench_*) headless, BENCH_REPEAT times (default 3); the table takes
#     the median of the per-iteration figures of those runs;
#   - benchmarks that take their own medians print "@result" lines and run once;
#   - bench/startup.sh under Xvfb (STARTUP_RUNS launches per program, default 15);
#   - bench/typing.sh under Xvfb (TYPING_KEYS keys per program and case, default 200);
#   - bench/resize.sh under Xvfb and openbox (RESIZE_ROUNDS resizes per program, default 15).
# Usage: bench/run-all.sh [build folder] [QtTest options...]
set -uo pipefail
build=${1:-build-bench}
shift || true
here=$(cd "$(dirname "$0")" && pwd)
repeat=${BENCH_REPEAT:-3}
export QT_QPA_PLATFORM=offscreen
# The per-user settings store must never be the developer's own.
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$work"' EXIT
rc=0

# Limits the QtTest rows are held to, in the unit QtTest reports (function/tag -> limit).
declare -A limit=(
  ["bench_loadsave::load/65000 bytes"]=10
  ["bench_loadsave::save/65000 bytes"]=10 ["bench_loadsave::save/20 MB"]=1000
  ["bench_loadsave::typeOneCharacter/65000 bytes"]=16 ["bench_loadsave::typeOneCharacter/20 MB"]=16
  ["bench_find::matchCaseDown/"]=10 ["bench_find::matchCaseUp/"]=10 ["bench_find::commonLettersDown/"]=10
  ["bench_find::matchCaseDownAfterEdit/"]=10
  ["bench_find::ignoreCaseDown/"]=50 ["bench_find::ignoreCaseUp/"]=50 ["bench_find::ignoreCaseDownAfterEdit/"]=50
  ["bench_replace::replaceAll/"]=1000 ["bench_replace::replaceAllIgnoringCase/"]=1000
  ["bench_convert::convertAll/full to half alphanumeric"]=1000 ["bench_convert::convertAll/half to full alphanumeric"]=1000
  ["bench_convert::convertAll/half to full kana"]=1000 ["bench_convert::convertAll/full to half kana"]=1000
  ["bench_convert::convertAll/hiragana to katakana"]=1000 ["bench_convert::convertAll/katakana to hiragana"]=1000
  ["bench_convert::convertAll/upper"]=1000 ["bench_convert::convertAll/lower"]=1000
  ["bench_window::createWindow/500 font names"]=20 ["bench_window::createWindow/platform fonts"]=20
)

shopt -s nullglob
found=0
for exe in "$build"/bin/bench_*; do
  [ -x "$exe" ] || continue
  found=1
  name=$(basename "$exe")
  echo "== $name"
  for ((r = 1; r <= repeat; r++)); do
    "$exe" -o "$work/$name.$r.csv,csv" -o "$work/$name.$r.txt,txt" "$@" > "$work/$name.$r.out" 2>&1 || rc=1
    grep -v -e '^QWARN' -e 'does not support' "$work/$name.$r.txt"
    grep -v -e '^@result' -e '^QWARN' -e 'does not support' "$work/$name.$r.out"
    # Benchmarks that take their own medians run once; QtTest rows beside them still take the
    # median of their runs, only their own functions run again.
    if grep -q '^@result' "$work/$name.$r.out"; then
      grep '^@result' "$work/$name.$r.out" >> "$work/results"
      mapfile -t functions < <(cut -d, -f1 "$work/$name.$r.csv" 2> /dev/null | tr -d '"' | sort -u)
      for ((r = 2; ${#functions[@]} > 0 && r <= repeat; r++)); do
        "$exe" "${functions[@]}" -o "$work/$name.$r.csv,csv" -o "$work/$name.$r.txt,txt" "$@" > "$work/$name.$r.out" 2>&1 || rc=1
        grep -v -e '^QWARN' -e 'does not support' "$work/$name.$r.txt"
      done
      break
    fi
  done
  # "function","tag","metric",value,total,iterations -> one row per function/tag, median of the runs.
  cat "$work/$name".*.csv 2> /dev/null | awk -F, -v bench="$name" '
    { f = $1; t = $2; m = $3; gsub(/"/, "", f); gsub(/"/, "", t); gsub(/"/, "", m)
      key = bench "::" f "/" t; if (!(key in n)) order[++rows] = key
      v[key, ++n[key]] = $4; unit[key] = m }
    END { for (i = 1; i <= rows; i++) { k = order[i]; c = n[k]
            for (a = 1; a <= c; a++) s[a] = v[k, a]
            for (a = 1; a <= c; a++) for (b = a + 1; b <= c; b++) if (s[b] < s[a]) { x = s[a]; s[a] = s[b]; s[b] = x }
            med = (c % 2) ? s[(c + 1) / 2] : (s[c / 2] + s[c / 2 + 1]) / 2
            u = unit[k]; sub(/^Walltime/, "", u); sub(/Milliseconds/, "ms", u)
            printf "%s\t%s\t%s\n", k, med, u } }' > "$work/$name.rows"
  while IFS=$'\t' read -r key med unit; do
    if [ -n "${limit[$key]:-}" ]; then
      target="< ${limit[$key]} $unit"
      ratio=$(awk -v m="$med" -v l="${limit[$key]}" 'BEGIN { printf "%.2fx limit", m / l }')
      verdict=$(awk -v m="$med" -v l="${limit[$key]}" 'BEGIN { print (m < l ? "ok" : "MISSED") }')
      # A load is shown beside its floor from the same runs, a bare text box given the same text.
      # Where the floor itself takes the limit or longer (a slow machine), the load is held to
      # 1.15x the floor instead.
      if [[ $key == bench_loadsave::load/* ]]; then
        floor=$(awk -F'\t' -v k="bench_loadsave::loadFloor/${key#bench_loadsave::load/}" '$1 == k { print $2 }' "$work/$name.rows")
        if [ -n "$floor" ]; then
          target="$target, or <= 1.15x floor (${floor%.*} $unit) if the floor is over"
          ratio="$ratio, $(awk -v m="$med" -v f="$floor" 'BEGIN { printf "%.2fx floor", m / f }')"
          verdict=$(awk -v m="$med" -v l="${limit[$key]}" -v f="$floor" 'BEGIN { print (m < l || (f >= l && m <= 1.15 * f) ? "ok" : "MISSED") }')
        fi
      fi
      printf '@result\t%s\t%s\t%s\t%s\t%s\t%s\n' "$key" "$med" "$unit" "$target" "$ratio" "$verdict"
    else
      printf '@result\t%s\t%s\t%s\t-\t-\t-\n' "$key" "$med" "$unit"
    fi >> "$work/results"
  done < "$work/$name.rows"
done
if [ "$found" -eq 0 ]; then
  echo "No benchmarks in $build/bin; build with -DKORVI_BENCH=ON" >&2
  exit 1
fi

echo "== start-up"
if command -v Xvfb > /dev/null; then
  bash "$here/startup.sh" "$build" "${STARTUP_RUNS:-15}" > "$work/startup.out" || rc=1
  grep -v '^@result' "$work/startup.out"
  grep '^@result' "$work/startup.out" >> "$work/results"
else
  echo "Xvfb is not installed; start-up left out" >&2
  rc=1
fi

echo "== typing"
if command -v Xvfb > /dev/null; then
  bash "$here/typing.sh" "$build" "${TYPING_KEYS:-200}" > "$work/typing.out" || rc=1
  grep -v '^@result' "$work/typing.out"
  grep '^@result' "$work/typing.out" >> "$work/results"
fi

echo "== resize"
if command -v Xvfb > /dev/null && command -v openbox > /dev/null; then
  bash "$here/resize.sh" "$build" "${RESIZE_ROUNDS:-15}" > "$work/resize.out" || rc=1
  grep -v '^@result' "$work/resize.out"
  grep '^@result' "$work/resize.out" >> "$work/results"
else
  echo "Xvfb or openbox is not installed; the resize left out" >&2
  rc=1
fi

echo
echo "== Medians"
touch "$work/results"
{
  printf 'benchmark\tmedian\tunit\ttarget\tratio\tverdict\n'
  cut -f2- "$work/results" | awk -F'\t' -v OFS='\t' '{ $2 = sprintf("%.3g", $2); print }'
} | awk -F'\t' '
  { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } ; cols = NF > cols ? NF : cols }
  END { for (r = 1; r <= NR; r++) { line = ""
          for (i = 1; i <= cols; i++) line = line sprintf(i == 2 ? "%" w[i] "s  " : "%-" w[i] "s  ", cell[r, i])
          sub(/ +$/, "", line); print line } }'
grep -q 'MISSED$' "$work/results" && echo "(some targets were missed; see the verdict column)"
exit $rc
