#!/usr/bin/env bash
# Resizing the frame with a maximized, word-wrapped 20 MB document beside a bare QPlainTextEdit
# with the same text, wrap and font (the floor), both in one program (bench/resize/main.cpp) under
# Xvfb and openbox: the end of the last paint after each resize of 100 px, median of the rounds.
#
# Usage: bench/resize.sh [build folder] [rounds]
# Prints a table and "@result" lines that bench/run-all.sh gathers.
set -uo pipefail
build=$(cd "${1:-build-bench}" && pwd)
rounds=${2:-15}
source "$(dirname "$0")/xvfb-bench.sh"
bench_need "$build/bin/korvi-resize" "$build/bin/korvi-bare-edit"
wm=${RESIZE_WM:-openbox}
command -v "$wm" > /dev/null || { echo "resize.sh: $wm is not installed" >&2; exit 1; }
bench_start_xvfb
"$build/bin/korvi-bare-edit" --write "$work/20mb.txt" $((20 * 1024 * 1024)) zqmiddleqz || exit 1
home=$(bench_home)
case $wm in
  openbox) bench_run "$home" openbox --sm-disable > "$work/wm.log" 2>&1 & ;;
  xfwm4) bench_run "$home" dbus-run-session -- xfwm4 --compositor=off --sm-client-disable > "$work/wm.log" 2>&1 & ;;
  *) bench_run "$home" "$wm" > "$work/wm.log" 2>&1 & ;;
esac
wm_pid=$!
sleep 1
out="$work/out"
bench_run "$home" KORVI_RESIZE_TRACE="${KORVI_RESIZE_TRACE:-0}" "$build/bin/korvi-resize" "$work/20mb.txt" "$rounds" > "$out"
ok=$?
kill "$wm_pid" 2> /dev/null
wait "$wm_pid" 2> /dev/null
if [ $ok -ne 0 ] || [ "$(wc -l < "$out")" -ne 2 ]; then
  echo "resize.sh: no result" >&2
  exit 1
fi
floor_ms=$(awk '$1 == "floor" { for (i = 3; i <= NF; i++) print $i }' "$out" | median)
ours_ms=$(awk '$1 == "veltrin-korvi" { for (i = 3; i <= NF; i++) print $i }' "$out" | median)
spread() { awk -v who="$1" '$1 == who { lo = $3; hi = $3; for (i = 3; i <= NF; i++) { if ($i < lo) lo = $i; if ($i > hi) hi = $i } printf "%.1f..%.1f", lo, hi }' "$out"; }
paints() { awk -v who="$1" '$1 == who { print $2 }' "$out"; }
r=$(ratio "$ours_ms" "$floor_ms")
echo "Resize by 100 px, maximized word-wrapped 20 MB document: end of the last paint, median of $rounds resizes each, Xvfb $display, $wm"
printf '  %-14s %9s %14s %16s\n' program "last ms" "min..max" "paints/resize"
printf '  %-14s %9.1f %14s %16s\n' floor "$floor_ms" "$(spread floor)" "$(paints floor)"
printf '  %-14s %9.1f %14s %16s   %sx floor\n' veltrin-korvi "$ours_ms" "$(spread veltrin-korvi)" "$(paints veltrin-korvi)" "$r"
v=$(awk -v r="$r" 'BEGIN { print (r != "nan" && r <= 1.10 ? "ok" : "MISSED") }')
printf '@result\tresize: 20 MB, wrapped, maximized, last paint\t%.1f\tms\t<=1.10x floor\t%sx floor\t%s\n' "$ours_ms" "$r" "$v"
