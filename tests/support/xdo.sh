# Helpers the script tests share for driving the real program on an X server with xdotool.
# Sourced inside the X session; `pid` is the program's process and `frame` its frame window,
# `work` the test's folder (the program writes its output to log there), `shots` where its
# screenshots go, if it keeps any, and `wm` the window manager, if it names one.

# Ends the test: what went wrong, the screen, the program's output, and whatever the test's own
# on_failure adds; the program does not outlive it.
fail() {
  echo "FAIL${wm:+ ($wm)}: $*"
  [ -n "${shots:-}" ] && import -window root "$shots/failure.png" 2>/dev/null
  sed 's/^/  program: /' "$work/log" 2>/dev/null
  declare -F on_failure >/dev/null && on_failure
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null
  exit 1
}

waitfor() { # seconds, command...
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
count_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
windows_of() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows_of)" -gt "$1" ]; }
focus_frame() { xdotool windowfocus "$frame" 2>/dev/null; sleep 0.3; }
key() { xdotool key --delay 120 "$@"; sleep 0.4; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
