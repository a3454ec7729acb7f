#!/usr/bin/env bash
# Typing latency from a real key to the screen, the editor beside a bare QPlainTextEdit (the
# floor, bench/typing/bare.cpp), under one Xvfb server: at 65000 bytes (the Open limit) and at
# 20 MB (which a recent-files entry may load), with the caret at the end and in the middle of the
# text. Keys go to the two programs in blocks of ten, in turn (bench/typing/keytime.cpp). Also the resident memory
# each program adds for the 20 MB document, per byte of the file.
#
# Usage: bench/typing.sh [build folder] [keys per program and case]
# Prints a table and "@result" lines that bench/run-all.sh gathers.
set -uo pipefail
build=$(cd "${1:-build-bench}" && pwd)
keys=${2:-30}
source "$(dirname "$0")/xvfb-bench.sh"
bench_need "$build/bin/korvi-keytime" "$build/bin/korvi-bare-edit"
bench_start_xvfb
bench_app_folder
marker=zqmiddleqz
declare -A bytes=([65000 bytes]=65000 [20 MB]=$((20 * 1024 * 1024)))
sizes=("65000 bytes" "20 MB")
for size in "${sizes[@]}"; do
  "$build/bin/korvi-bare-edit" --write "$work/${bytes[$size]}.txt" "${bytes[$size]}" "$marker" || exit 1
done

rc=0
declare -A added
echo "Key to screen (XTest key until XDamage), median of $keys keys each, in blocks of ten, programs in turn, Xvfb $display"
printf '  %-22s %10s %10s %7s %16s\n' case "floor ms" "ours ms" "x floor" "ours min..max"
for size in "${sizes[@]}"; do
  for place in end middle; do
    home=$(bench_home)
    mkdir -p "$home/.config/Veltrin"
    file="$work/${bytes[$size]}.txt"
    printf '[Recent%%20Files]\nRecentFile1=%s\n' "$file" > "$home/.config/Veltrin/Veltrin.conf"
    out="$work/out.$RANDOM"
    bench_run "$home" "$build/bin/korvi-keytime" --keys "$keys" --place "$place" --marker "$marker" \
      -- "$build/bin/korvi-bare-edit" "$file" "$place" "$marker" -- "$work/app/veltrin-korvi" > "$out" 2> "$out.err"
    if [ "$(wc -l < "$out")" -ne 2 ]; then
      echo "typing.sh: $size, $place: no result" >&2
      cat "$out.err" >&2
      rc=1
      continue
    fi
    floor_ms=$(awk '$1 == "floor" { for (i = 4; i <= NF; i++) print $i }' "$out" | median)
    ours_ms=$(awk '$1 == "veltrin-korvi" { for (i = 4; i <= NF; i++) print $i }' "$out" | median)
    spread=$(awk '$1 == "veltrin-korvi" { lo = $4; hi = $4; for (i = 4; i <= NF; i++) { if ($i < lo) lo = $i; if ($i > hi) hi = $i } printf "%.2f..%.2f", lo, hi }' "$out")
    r=$(ratio "$ours_ms" "$floor_ms")
    printf '  %-22s %10.3f %10.3f %7s %16s\n' "$size, $place" "$floor_ms" "$ours_ms" "$r" "$spread"
    v=$(awk -v r="$r" 'BEGIN { print (r != "nan" && r <= 1.10 ? "ok" : "MISSED") }')
    printf '@result\ttyping: %s, %s\t%.3f\tms\t<=1.10x floor\t%sx floor\t%s\n' "$size" "$place" "$ours_ms" "$r" "$v" >> "$work/results"
    # Memory the document adds per byte of the file: the growth from 65000 bytes to 20 MB, so
    # that what any new window costs (its menus, its pictures) is left out.
    if [ "$place" = end ]; then
      for who in floor veltrin-korvi; do
        added[$who,$size]=$(awk -v who="$who" '$1 == who { print $3 - $2 }' "$out")
      done
    fi
    rm -rf "$home"
  done
done
if [ -n "${added[floor,20 MB]:-}" ] && [ -n "${added[floor,65000 bytes]:-}" ]; then
  span=$((${bytes["20 MB"]} - ${bytes["65000 bytes"]}))
  per() { awk -v a="${added[$1,20 MB]}" -v b="${added[$1,65000 bytes]}" -v n="$span" 'BEGIN { printf "%.2f", (a - b) * 1024 / n }'; }
  fpb=$(per floor)
  opb=$(per veltrin-korvi)
  mr=$(ratio "$opb" "$fpb")
  echo "  resident memory a document adds per byte of file (65000 bytes to 20 MB): floor $fpb, ours $opb (${mr}x)"
  v=$(awk -v r="$mr" 'BEGIN { print (r != "nan" && r <= 1.04 ? "ok" : "MISSED") }')
  printf '@result\tmemory: document, per byte of file\t%s\tB/B\t<=1.04x floor\t%sx floor\t%s\n' "$opb" "$mr" "$v" >> "$work/results"
fi
cat "$work/results" 2> /dev/null
exit $rc
