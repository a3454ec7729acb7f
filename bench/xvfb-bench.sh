# Shared by the benchmarks that run real programs under one Xvfb server (startup.sh, typing.sh).
# Sourced once the script has set `build` (its build folder); `bench` names it in messages.
# Gives: source_dir, work (a folder removed on exit), bench_need, bench_start_xvfb (sets
# display), bench_app_folder, bench_home, bench_run, median and ratio.
bench=$(basename "$0")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Fails unless every program given is built, and Xvfb is there.
bench_need() {
  local need
  for need in "$@"; do
    [ -x "$need" ] || { echo "$bench: $need is missing; build with -DKORVI_BENCH=ON" >&2; exit 1; }
  done
  command -v Xvfb > /dev/null || { echo "$bench: Xvfb is not installed" >&2; exit 1; }
}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients.
bench_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "$bench: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  display=":$(head -n1 "$work/display")"
}

# The program runs from an application folder of its own, with the shipped layout and phrase
# files: $work/app.
bench_app_folder() {
  mkdir -p "$work/app"
  cp "$build/bin/veltrin-korvi" "$source_dir/resources/pset.txt" "$source_dir/resources/settei.txt" "$work/app/"
}

# A fresh, empty home folder under $work; prints its path.
bench_home() {
  local home
  home=$(mktemp -d "$work/home.XXXXXX")
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
  chmod 700 "$home/run"
  echo "$home"
}

# Runs a command on the display in a clean environment with the given home, so that no saved
# session or setting of the user's interferes.
bench_run() {
  local home=$1
  shift
  env -i PATH="$PATH" DISPLAY="$display" LANG="${LANG:-C.UTF-8}" HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 "$@"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "nan" }'; }
