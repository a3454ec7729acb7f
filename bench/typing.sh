#!/usr/bin/env bash
# Typing latency from a real key to the screen, the editor beside a bare QPlainTextEdit (the
# floor, bench/typing/bare.cpp), under one Xvfb server: at 65000 bytes (the Open limit) and at
# 20 MB (which a recent-files entry may load), with the caret at the end and in the middle of the
# text; and at 65000 bytes, end, under IBus with Mozc on, both programs alike (when installed).
# Keys go to the two programs in blocks of ten, in turn (bench/typing/keytime.cpp). Also the resident memory
# each program adds for the 20 MB document, per byte of the file. And the writing aids' cost: the
# editor with 記号を表示 on and the status bar's character count shown, against the editor with
# neither, at 65000 bytes and 20 MB, end.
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
# Under an input method, as a Japanese user types: IBus with Mozc, its input on, so that each
# 'a' shows as preedit text (あ) and each Backspace takes it back, in both programs alike. Mozc will
# not run as root, and IBus serves only its own user: then the bus, the input method and the two
# programs run as an unprivileged user (the X server and the key timer stay).
im_case() {
  if ! command -v ibus-daemon > /dev/null || ! command -v dbus-launch > /dev/null || [ ! -x /usr/lib/ibus-mozc/ibus-engine-mozc ]; then
    echo "  (IBus or Mozc is not installed: no row under an input method; tools/deps.sh installs them)"
    return 0
  fi
  local home run_as=() bus size="65000 bytes"
  home=$(mktemp -d "$work/im.XXXXXX")
  mkdir -p "$home/.config/Veltrin" "$home/.config/mozc" "$home/.local/share" "$home/.cache" "$home/run"
  chmod 700 "$home/run"
  printf '[Recent%%20Files]\nRecentFile1=%s\n' "$work/${bytes[$size]}.txt" > "$home/.config/Veltrin/Veltrin.conf"
  printf 'engines {\n  name: "mozc-jp"\n  longname: "Mozc"\n  layout: "default"\n  layout_variant: ""\n  layout_option: ""\n  rank: 80\n}\nactive_on_launch: True\n' \
    > "$home/.config/mozc/ibus_config.textproto"
  if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv > /dev/null || { echo "  (setpriv is not installed: no row under an input method)"; return 0; }
    chmod 755 "$work" "$work/app"
    chown -R nobody:nogroup "$home"
    run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  local envs=(env -i PATH="$PATH" DISPLAY="$display" LANG="${LANG:-C.UTF-8}" HOME="$home"
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
    XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
    QT_IM_MODULE=ibus XMODIFIERS=@im=ibus KORVI_BENCH_TAG="$home")
  bus=$("${run_as[@]}" "${envs[@]}" dbus-launch --sh-syntax | sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';\$/\1/p")
  [ -n "$bus" ] || { echo "typing.sh: no session bus for the input method" >&2; return 1; }
  envs+=(DBUS_SESSION_BUS_ADDRESS="$bus")
  "${run_as[@]}" "${envs[@]}" ibus-daemon --panel disable --emoji-extension disable --replace > "$home/ibus.log" 2>&1 &
  for _ in $(seq 300); do "${run_as[@]}" "${envs[@]}" ibus list-engine 2> /dev/null | grep -q mozc-jp && break; sleep 0.1; done
  # The engine is chosen for the program that has the focus and stays for the next one; the
  # command says it failed even when it worked.
  ( for _ in $(seq 120); do
      [ "$("${run_as[@]}" "${envs[@]}" ibus engine 2> /dev/null)" = mozc-jp ] && break
      "${run_as[@]}" "${envs[@]}" ibus engine mozc-jp > /dev/null 2>&1
      sleep 0.5
    done ) &
  local out="$work/out.im"
  "${envs[@]}" "$build/bin/korvi-keytime" --keys "$keys" --place end --marker "$marker" \
    -- "${run_as[@]}" "$build/bin/korvi-bare-edit" "$work/${bytes[$size]}.txt" end "$marker" \
    -- "${run_as[@]}" "$work/app/veltrin-korvi" > "$out" 2> "$out.err"
  local ok=$?
  # The converter and the daemon's helpers are re-parented away: end whatever carries the tag.
  for p in /proc/[0-9]*; do
    grep -qz "^KORVI_BENCH_TAG=$home\$" "$p/environ" 2> /dev/null && kill "${p#/proc/}" 2> /dev/null
  done
  if [ $ok -ne 0 ] || [ "$(wc -l < "$out")" -ne 2 ]; then
    echo "typing.sh: under IBus and Mozc: no result" >&2
    cat "$out.err" "$home/ibus.log" >&2
    return 1
  fi
  local floor_ms ours_ms r v
  floor_ms=$(awk '$1 == "floor" { for (i = 4; i <= NF; i++) print $i }' "$out" | median)
  ours_ms=$(awk '$1 == "veltrin-korvi" { for (i = 4; i <= NF; i++) print $i }' "$out" | median)
  r=$(ratio "$ours_ms" "$floor_ms")
  printf '  %-22s %10.3f %10.3f %7s\n' "$size, end, IBus+Mozc" "$floor_ms" "$ours_ms" "$r"
  v=$(awk -v r="$r" 'BEGIN { print (r != "nan" && r <= 1.10 ? "ok" : "MISSED") }')
  printf '@result\ttyping under IBus and Mozc: %s, end\t%.3f\tms\t<=1.10x floor\t%sx floor\t%s\n' "$size" "$ours_ms" "$r" "$v" >> "$work/results"
}
im_case || rc=1
# The writing aids against the editor without them: two editors, each with a settings folder and a
# runtime folder of its own (else the second would hand its file to the first and end). The two
# places in the key timer differ by themselves (the same editor in both reads up to 1.2x), so each
# size runs twice, the settings swapped, and the ratio is the geometric mean of the two.
aids_case() {
  local size=$1 dir out ratios=() aids_ms=() plain_ms=() run r v
  for run in 1 2; do
    dir=$(mktemp -d "$work/aids.XXXXXX")
    for who in plain aids; do
      mkdir -p "$dir/$who/config/Veltrin" "$dir/$who/data" "$dir/$who/run"
      chmod 700 "$dir/$who/run"
    done
    printf '[Recent%%20Files]\nRecentFile1=%s\n' "$work/${bytes[$size]}.txt" > "$dir/plain/config/Veltrin/Veltrin.conf"
    printf '[Options]\nMarks=true\nStatusBar=true\n\n[Recent%%20Files]\nRecentFile1=%s\n' "$work/${bytes[$size]}.txt" \
      > "$dir/aids/config/Veltrin/Veltrin.conf"
    local first=plain second=aids
    [ $run = 2 ] && first=aids second=plain
    out="$dir/out"
    bench_run "$(bench_home)" "$build/bin/korvi-keytime" --floor-editor --keys "$keys" --place end --marker "$marker" \
      -- env XDG_CONFIG_HOME="$dir/$first/config" XDG_DATA_HOME="$dir/$first/data" XDG_RUNTIME_DIR="$dir/$first/run" "$work/app/veltrin-korvi" \
      -- env XDG_CONFIG_HOME="$dir/$second/config" XDG_DATA_HOME="$dir/$second/data" XDG_RUNTIME_DIR="$dir/$second/run" "$work/app/veltrin-korvi" \
      > "$out" 2> "$out.err"
    if [ "$(wc -l < "$out")" -ne 2 ]; then
      echo "typing.sh: writing aids, $size: no result" >&2
      cat "$out.err" >&2
      return 1
    fi
    local f e
    f=$(awk '$1 == "floor" { for (i = 4; i <= NF; i++) print $i }' "$out" | median)
    e=$(awk '$1 == "veltrin-korvi" { for (i = 4; i <= NF; i++) print $i }' "$out" | median)
    if [ $run = 1 ]; then plain_ms+=("$f"); aids_ms+=("$e"); ratios+=("$(ratio "$e" "$f")")
    else aids_ms+=("$f"); plain_ms+=("$e"); ratios+=("$(ratio "$f" "$e")"); fi
    rm -rf "$dir"
  done
  r=$(awk -v a="${ratios[0]}" -v b="${ratios[1]}" 'BEGIN { if (a == "nan" || b == "nan") print "nan"; else printf "%.2f", sqrt(a * b) }')
  local ours without
  ours=$(awk -v a="${aids_ms[0]}" -v b="${aids_ms[1]}" 'BEGIN { printf "%.3f", (a + b) / 2 }')
  without=$(awk -v a="${plain_ms[0]}" -v b="${plain_ms[1]}" 'BEGIN { printf "%.3f", (a + b) / 2 }')
  printf '  %-22s %10s %10s %7s  (floor: the editor without them; the two runs %sx, %sx)\n' "$size, end, aids" "$without" "$ours" "$r" "${ratios[0]}" "${ratios[1]}"
  v=$(awk -v r="$r" 'BEGIN { print (r != "nan" && r <= 1.05 ? "ok" : "MISSED") }')
  printf '@result\ttyping with marks and count: %s, end\t%s\tms\t<=1.05x without\t%sx without\t%s\n' "$size" "$ours" "$r" "$v" >> "$work/results"
}
for size in "${sizes[@]}"; do aids_case "$size" || rc=1; done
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
