#!/usr/bin/env bash
# A read that never ends, on the real program under a real X server with a window manager: a
# second start hands over a file on a stalled mount (support/stallfs.py: its read is never
# answered); the editor waits for it with its progress window up while a third start hands over
# b.txt and ends with status 0. b.txt opens at once, during the wait, since the window answers
# meanwhile, and only once. Escape, a real key on the progress window, then leaves the frame as
# it was: no window for the stalled file, a.txt and b.txt the only documents, nothing written.
# The program ends normally with the read still waiting. Where pyatspi is installed, the progress
# window is also read as a screen reader reads it.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  shots=$3
  pid=
  source "$(dirname "${BASH_SOURCE[0]}")/support/xdo.sh"
  atspi() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/support/atspi.py" Veltrin "$@"; }
  shot() { import -window root "$shots/$1.png" || fail "no screenshot $1"; }
  windows_are() { [ "$(windows_of)" -eq "$1" ]; }
  later_start() { # files...: hands them over and ends at once with status 0
    timeout 20 env -C "$work" ./veltrin-korvi "$@" >>"$work/log" 2>&1 || fail "the later start ended with status $?"
  }

  XDG_DATA_DIRS=$KORVI_SYSTEM_DATA_DIRS openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm=openbox
  sleep 1

  # Read by a screen reader too, when one can be had here: the registry first.
  a11y=
  if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && atspi wake >/dev/null 2>&1; then a11y=1; fi
  (cd "$work" && exec env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ./veltrin-korvi "$work/a.txt" >>"$work/log" 2>&1) &
  pid=$!
  waitfor 30 windows_are 2 || fail "frame and palette did not appear"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  sleep 1

  # The stalled file: the second start is answered although the editor will wait on it.
  before=$(xdotool search --onlyvisible --pid "$pid")
  later_start "$work/mnt/never.txt"
  waitfor 10 windows_are 3 || fail "no progress window while the stalled file is read"
  progress=$(xdotool search --onlyvisible --pid "$pid" | grep -vxF -f <(printf '%s\n' $before) | head -n 1)
  [ -n "$progress" ] || fail "no new window for the progress"
  shot 01-progress-window
  if [ -n "$a11y" ]; then
    # What a screen reader finds: the bar by name, with its value, and ｷｬﾝｾﾙ to press.
    for _ in $(seq 30); do atspi progress 2>/dev/null | grep -q '^進行状況|shown|' && break; sleep 0.3; done
    atspi progress 2>/dev/null | grep -q '^進行状況|shown|0|0|1000$' \
      || fail "no progress bar named 進行状況 at 0 of 1000 in the accessibility tree: $(atspi progress 2>&1)"
    atspi buttons 2>/dev/null | grep -q '^ｷｬﾝｾﾙ|shown|' \
      || fail "no ｷｬﾝｾﾙ button in the accessibility tree: $(atspi buttons 2>&1 | tr '\n' ' ')"
  fi

  # A third start while the editor waits: answered at once, and its file opens meanwhile.
  later_start "$work/b.txt"
  sleep 1.5
  windows_are 3 || fail "after b.txt was handed over: $(windows_of) windows"
  shot 02-b-opened-during-the-wait

  # Escape on the progress window, as a user presses it.
  xdotool windowactivate --sync "$progress" 2>/dev/null || xdotool windowfocus "$progress"
  sleep 0.3
  key Escape
  waitfor 10 windows_are 2 || fail "Escape did not take the progress window away ($(windows_of) windows)"
  shot 03-cancelled

  # b.txt, opened last, is the active document; Ctrl+F4 closes it (unchanged). Opened twice,
  # the other copy of b.txt would now take the letter; the stalled file, had it opened, too.
  focus_frame
  key ctrl+F4
  sleep 0.8
  windows_are 2 || fail "Ctrl+F4 on b.txt asked something"
  key ctrl+End
  xdotool type --delay 30 "Z"
  key ctrl+s
  waitfor 10 cmp -s "$work/a.txt" <(printf 'a\r\nZ\r\n') \
    || fail "the letter after closing b.txt did not land in a.txt: a.txt holds $(od -An -c "$work/a.txt" | head -2)"
  cmp -s "$work/b.txt" <(printf 'b\r\n') || fail "b.txt changed: $(od -An -c "$work/b.txt" | head -2)"
  grep -q 'never' "$work/config/Veltrin/Veltrin.conf" && fail "the stalled file went into the recent list"

  # The read still waits in the kernel; the program ends all the same, with status 0.
  key alt+f x
  waitfor 20 ended || fail "the program did not end while the read waited"
  wait "$pid" || fail "the program ended with status $?"
  pid=
  echo "PASS: a later start answered and b.txt opened once while a stalled read waited; Escape left the frame as it was; the program ended; screenshots in $shots"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool import openbox timeout
[ "$(id -u)" -eq 0 ] || { echo "SKIP: mounting a stalled file system needs root"; exit 77; }
[ -c /dev/fuse ] || { echo "SKIP: no /dev/fuse"; exit 77; }
[ -x /usr/bin/python3 ] || { echo "SKIP: no /usr/bin/python3"; exit 77; }
shots=$(shots_folder "$bin" longread) || exit 1
work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
printf 'a\r\n' >"$work/a.txt"
printf 'b\r\n' >"$work/b.txt"
# The stalled mount lives while its input is open; closing it unmounts, which also ends a read
# still waiting.
mkfifo "$work/stall-input"
/usr/bin/python3 "$src/tests/support/stallfs.py" "$work/mnt" <"$work/stall-input" >"$work/stall.log" 2>&1 &
stall=$!
exec 7>"$work/stall-input"
trap 'exec 7>&-; wait $stall 2>/dev/null; umount -l "$work/mnt" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q ready "$work/stall.log" && break; sleep 0.1; done
grep -q ready "$work/stall.log" || { echo "SKIP: the stalled file system did not mount: $(cat "$work/stall.log")"; exit 77; }
own_folders "$work" || exit 1
if command -v dbus-run-session >/dev/null && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  # The session bus finds the accessibility services in the system's data folders.
  run_in_x env XDG_DATA_DIRS="$KORVI_SYSTEM_DATA_DIRS" dbus-run-session -- \
    env XDG_DATA_DIRS="$XDG_DATA_DIRS" bash "$0" --inside "$work" "$shots"
else
  run_in_x bash "$0" --inside "$work" "$shots"
fi
