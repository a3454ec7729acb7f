#!/usr/bin/env bash
# "Linux の操作と表示" on the real program, as a user meets it: the frame's title read through X
# (what a task bar shows) and the document's title as a screen reader reads it, before and after
# a change, with the choice off (as designed) and on; Ctrl+wheel through XTest zooming the text
# (its size read back as a screen reader reads it); with the choice on, Ctrl+S, Ctrl++ and Ctrl+-,
# Ctrl+Shift+S bringing up the save dialog and Ctrl+W closing the document.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  shots=$3
  src=$4
  pid=
  source "$src/tests/support/xdo.sh"
  atspi() { /usr/bin/python3 "$src/tests/support/atspi.py" Veltrin "$@"; }
  export -f atspi
  export src
  within() { # seconds, command...: like waitfor, for commands that take a while each
    local end=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do [ "$SECONDS" -lt "$end" ] || return 1; sleep 0.2; done
  }
  on_failure() {
    echo "  frame title: $(xdotool getwindowname "${frame:-0}" 2>&1)"
    echo "  documents: $(atspi documents 2>&1 | tr '\n' ' ')"
    echo "  sizes: $(atspi sizes 2>&1 | tr '\n' ' ')"
  }
  shot() { import -window root "$shots/$1.png" || fail "no screenshot $1"; }
  frame_title_is() { [ "$(xdotool getwindowname "$frame" 2>/dev/null)" = "$1" ]; }
  document_titles_are() { [ "$(atspi documents)" = "$1" ]; }
  size_is() { [ "$(atspi sizes | cut -d'|' -f2)" = "$1" ]; }
  saved_is() { cmp -s "$work/Memo.txt" "$1"; }
  titles() { # document titles, frame title, when
    within 10 document_titles_are "$1" || fail "$3: the document is titled '$(atspi documents | tr '\n' ' ')', not '$1'"
    waitfor 10 frame_title_is "$2" || fail "$3: the frame is titled '$(xdotool getwindowname "$frame")', not '$2'"
  }
  wheel() { # button, times
    local i
    xdotool mousemove $((frameX + 250)) $((frameY + 200))
    xdotool keydown ctrl
    for ((i = 0; i < $2; i++)); do xdotool click "$1"; sleep 0.2; done
    xdotool keyup ctrl
  }
  linux_ways() { atspi menu 'Linux の操作と表示(L)' || fail "could not choose Linux の操作と表示"; }

  atspi wake >/dev/null || fail "the accessibility registry did not start"
  (cd "$work" && exec env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ./veltrin-korvi "$work/Memo.txt" >>"$work/log" 2>&1) &
  pid=$!
  waitfor 30 bash -c "xdotool search --onlyvisible --name '^Veltrin Korvi$' | grep -q ." || fail "the frame did not appear"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$frame" | sed 's/^/frame/')"
  within 20 atspi running || fail "the program is not on the accessibility bus"
  upper=$(printf '%s' "$work/Memo.txt" | tr '[:lower:]' '[:upper:]')

  # As designed: the path upper-cased, nothing marks a change, the frame says only its name.
  titles "$upper" "Veltrin Korvi" "at start"
  focus_frame
  xdotool type --delay 30 "x"
  sleep 0.5
  titles "$upper" "Veltrin Korvi" "changed, as designed"
  shot 01-as-designed

  # Ctrl+wheel zooms as the menu entries do: 9 up to 10, 12, 14, and down to 12.
  within 10 size_is 9 || fail "the text is not at 9 points at start"
  wheel 4 1
  within 10 size_is 10 || fail "Ctrl+wheel up did not zoom to 10 points"
  wheel 4 2
  within 10 size_is 14 || fail "two more turns up did not zoom to 14 points"
  wheel 5 1
  within 10 size_is 12 || fail "Ctrl+wheel down did not zoom out to 12 points"

  # The Linux ways: the path as it is, "*" while changed, the file's name in the frame's title.
  linux_ways
  titles "*$work/Memo.txt" "*Memo.txt - Veltrin Korvi" "changed, the Linux ways"
  focus_frame
  key ctrl+s
  printf 'xmemo\r\n' >"$work/expect1"
  waitfor 10 saved_is "$work/expect1" || fail "Ctrl+S wrote $(od -An -tx1 "$work/Memo.txt" | head -2)"
  titles "$work/Memo.txt" "Memo.txt - Veltrin Korvi" "saved"
  shot 02-linux-ways-saved
  xdotool type --delay 30 "y"
  titles "*$work/Memo.txt" "*Memo.txt - Veltrin Korvi" "changed again"
  key ctrl+plus
  within 10 size_is 14 || fail "Ctrl++ did not zoom to 14 points"
  key ctrl+minus
  within 10 size_is 12 || fail "Ctrl+- did not zoom out to 12 points"
  before=$(windows_of)
  key ctrl+shift+s
  waitfor 10 more_windows_than "$before" || fail "no save dialog for Ctrl+Shift+S"
  shot 03-save-as
  key Escape
  waitfor 10 bash -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -le $before ]" \
    || fail "the save dialog did not close"

  # Off again: as designed, at once.
  linux_ways
  titles "$upper" "Veltrin Korvi" "the Linux ways off again"
  linux_ways
  titles "*$work/Memo.txt" "*Memo.txt - Veltrin Korvi" "the Linux ways on again"
  focus_frame
  key ctrl+s
  titles "$work/Memo.txt" "Memo.txt - Veltrin Korvi" "saved again"
  # Ctrl+W closes the (unchanged) document; the frame is named alone again.
  key ctrl+w
  within 10 document_titles_are "" || fail "Ctrl+W did not close the document"
  waitfor 10 frame_title_is "Veltrin Korvi" || fail "with no document the frame is titled '$(xdotool getwindowname "$frame")'"
  shot 04-closed

  focus_frame
  key alt+f x
  waitfor 20 ended || fail "the program did not end"
  wait "$pid" || fail "the program ended with an error"
  echo "PASS: titles through X and the accessibility bus before and after a change, off and on; Ctrl+wheel, Ctrl++, Ctrl+-, Ctrl+S, Ctrl+Shift+S, Ctrl+W; screenshots in $shots"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool import dbus-run-session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: pyatspi is not installed (tools/deps.sh installs it)"; exit 77; }
src=$(cd "$src" && pwd)
shots=$(shots_folder "$bin" linuxways) || exit 1
work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
trap 'rm -rf "$work"' EXIT
printf 'memo\r\n' >"$work/Memo.txt"
# The accessibility bus keeps its socket in the runtime folder: one of the test's own.
own_folders "$work" || exit 1
# The session bus finds the accessibility services in the system's data folders; the editor
# inside keeps its own.
run_in_x env XDG_DATA_DIRS="$KORVI_SYSTEM_DATA_DIRS" dbus-run-session -- \
  env XDG_DATA_DIRS="$XDG_DATA_DIRS" bash "$0" --inside "$work" "$shots" "$src"
