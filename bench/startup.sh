#!/usr/bin/env bash
# Start-up time and idle memory of the real program beside a bare Qt floor and two Debian text
# editors, all under one Xvfb server. Each program is launched RUNS times, round-robin so that any
# load on the machine falls on all alike; the time is from launch until its window is mapped
# (ours: the frame "Veltrin Korvi", which comes after the palette; the others: their first
# window), the memory is VmRSS one second later. Every launch gets a fresh, empty home folder.
#
# Usage: bench/startup.sh [build folder] [runs]
# Prints a table and "@result" lines that bench/run-all.sh gathers.
set -uo pipefail
build=$(cd "${1:-build-bench}" && pwd)
runs=${2:-15}
mapwait="$build/bin/korvi-mapwait"
source "$(dirname "$0")/xvfb-bench.sh"
bench_need "$mapwait" "$build/bin/korvi-floor" "$build/bin/veltrin-korvi"
bench_start_xvfb
bench_app_folder

# floor+menu is the floor with one Japanese menu caption: the first text in a Japanese face costs
# what no program of ours can avoid, so the targets are held to it; the bare floor is shown beside.
names=(floor floor+menu veltrin-korvi)
declare -A command match
command[floor]="$build/bin/korvi-floor"
command[floor+menu]="$build/bin/korvi-floor --menu"
command[veltrin-korvi]="$work/app/veltrin-korvi"
match[veltrin-korvi]="Veltrin Korvi"
for editor in featherpad mousepad; do
  if command -v "$editor" > /dev/null; then
    names+=("$editor")
    command[$editor]=$(command -v "$editor")
  else
    echo "startup.sh: $editor is not installed; left out" >&2
  fi
done

# One launch: a clean environment and an empty home, so no saved session or setting interferes.
launch() {
  local name=$1 home
  home=$(bench_home)
  local args=()
  [ -n "${match[$name]:-}" ] && args=(--name "${match[$name]}")
  bench_run "$home" "$mapwait" "${args[@]}" -- ${command[$name]} 2> /dev/null
  rm -rf "$home"
  # The last program's teardown (the X server freeing its windows, the kernel its memory) must
  # not fall on the next launch, whichever program that is.
  sleep 0.3
}

# One round first to fill the page cache for every program; it is not counted.
for name in "${names[@]}"; do launch "$name" > /dev/null; done
# Each round starts at another program, so that no program always comes first (with the
# machine idle the longest) or after the same neighbour.
for ((r = 1; r <= runs; r++)); do
  for ((k = 0; k < ${#names[@]}; k++)); do
    name=${names[$(((k + r) % ${#names[@]}))]}
    launch "$name" >> "$work/$name.txt" || echo "startup.sh: $name run $r: no window" >&2
  done
done

declare -A ms kb
for name in "${names[@]}"; do
  ms[$name]=$(awk '{ print $1 }' "$work/$name.txt" | median)
  kb[$name]=$(awk '{ print $2 }' "$work/$name.txt" | median)
done

echo "Start-up until mapped and VmRSS 1 s later, median of $runs launches each, Xvfb $display"
printf '  %-16s %9s %7s %8s %10s %7s   (targets are held to floor+menu)\n' program "start ms" "x floor" "min..max" "RSS MiB" "x floor"
for name in "${names[@]}"; do
  spread=$(awk '{ print $1 }' "$work/$name.txt" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.0f..%.0f", lo, hi }')
  printf '  %-16s %9.1f %7s %8s %10.1f %7s\n' "$name" "${ms[$name]}" "$(ratio "${ms[$name]}" "${ms[floor]}")" \
    "$spread" "$(awk -v k="${kb[$name]}" 'BEGIN { print k / 1024 }')" "$(ratio "${kb[$name]}" "${kb[floor]}")"
done

# @result <name> <median> <unit> <target> <ratio> <verdict>
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "ok" : "MISSED") }'; }
ours=veltrin-korvi
for name in "${names[@]}"; do
  r=$(ratio "${ms[$name]}" "${ms[floor]}")
  case $name in
    floor | floor+menu) target="-"; v="-" ;;
    "$ours")
      # Held to floor+menu: a Japanese face has to be loaded whatever the program does.
      rm_=$(ratio "${ms[$name]}" "${ms[floor+menu]}")
      target="<=1.10x floor+menu (${rm_}x)"
      v=$(verdict "$rm_" 1.10)
      for editor in featherpad mousepad; do
        if [ -n "${ms[$editor]:-}" ]; then
          target+=", <$editor"
          [ "$(verdict "${ms[$ours]}" "${ms[$editor]}")" = ok ] || v=MISSED
        fi
      done ;;
    *) target="> veltrin-korvi"; v=$(awk -v a="${ms[$name]}" -v b="${ms[$ours]}" 'BEGIN { print (a > b ? "ok" : "MISSED") }') ;;
  esac
  printf '@result\tstart-up: %s\t%.1f\tms\t%s\t%sx floor\t%s\n' "$name" "${ms[$name]}" "$target" "$r" "$v"
done
for name in "${names[@]}"; do
  r=$(ratio "${kb[$name]}" "${kb[floor]}")
  target="-"; v="-"
  if [ "$name" = "$ours" ]; then
    rm_=$(ratio "${kb[$name]}" "${kb[floor+menu]}")
    target="<=1.15x floor+menu (${rm_}x)"
    v=$(verdict "$rm_" 1.15)
  fi
  printf '@result\tidle memory: %s\t%.1f\tMiB\t%s\t%sx floor\t%s\n' "$name" "$(awk -v k="${kb[$name]}" 'BEGIN { print k / 1024 }')" "$target" "$r" "$v"
done
