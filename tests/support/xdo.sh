# Helpers the script tests share for driving the real program on an X server with xdotool.
# Sourced inside the X session; `pid` is the program's process and `frame` its frame window.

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
