#!/usr/bin/env bash
# Started with no display to show a window on, the real program says so in Japanese on stderr
# and ends with status 1: no abort by the toolkit, no core file in the current folder (core
# files allowed, as a user's shell may allow them). Each way a display can be missing: none
# named, an X display named with no server there, a Wayland session without a compositor.
set -u

bin=$(realpath "${1:?program}")
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

check() { # description, then the environment to run in
  local what=$1
  shift
  rm -rf "$work/run" && mkdir -p "$work/run" "$work/config" "$work/data" "$work/runtime" && chmod 700 "$work/runtime"
  local rc
  (cd "$work/run" && ulimit -c unlimited && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    -u XDG_SESSION_TYPE XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
    "$@" "$bin" memo.txt >"$work/out" 2>"$work/err")
  rc=$?
  [ "$rc" -eq 1 ] || fail "$what: exit status $rc, not 1; stderr: $(head -c 600 "$work/err")"
  grep -q 'ﾃﾞｨｽﾌﾟﾚｲが見つかりません' "$work/err" || fail "$what: stderr does not say that no display was found: $(head -c 600 "$work/err")"
  local cores
  cores=$(find "$work/run" -name 'core*')
  [ -z "$cores" ] || fail "$what: core files left: $cores"
  [ -e "$work/run/memo.txt" ] && fail "$what: memo.txt was made"
  [ "$failed" -eq 0 ] && echo "ok: $what"
}

check "no display named"
check "an X display with no server" DISPLAY=:97
check "xcb chosen, no display" QT_QPA_PLATFORM=xcb
check "a Wayland session without a compositor" XDG_SESSION_TYPE=wayland
[ "$failed" -eq 0 ] && echo "PASS: every start without a display said so and ended with status 1, leaving no core"
exit "$failed"
