#!/usr/bin/env bash
# The real program on a real X server, driven with real input events: a phrase from the palette
# pasted into the first document, saved with Ctrl+S through the real file dialog, saved again
# with Save As (which lists it among the recent files), changed, closed with the close question
# answered Yes, then reopened after a restart from its recent-files entry. Checks the file's
# bytes, pset.txt and the settings store, and writes screenshots for a person to look at.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  shots=$3
  pid=
  source "$(dirname "${BASH_SOURCE[0]}")/support/xdo.sh"
  at_least() { [ "$(count_named "$1")" -ge "$2" ]; }
  shot() { import -window root "$shots/$1.png" || fail "no screenshot $1"; }
  start() {
    (cd "$work" && exec ./veltrin-korvi >>"$work/log" 2>&1) &
    pid=$!
    waitfor 30 at_least '^Veltrin Korvi$' 1 || fail "the frame did not appear"
    frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
    waitfor 10 more_windows_than 1 || fail "the phrase palette did not appear"
    sleep 0.5
  }
  finish() {
    waitfor 20 ended || fail "the program did not end"
    wait "$pid" || fail "the program ended with an error"
  }
  phrase_bytes() { head -c "$1" "$work/settei.txt"; }
  expect_file() { # expected bytes given as a file
    cmp -s "$work/memo.txt" "$1" || fail "memo.txt holds $(od -An -c "$work/memo.txt" | head -2), expected $(od -An -c "$1" | head -2)"
  }

  # The first phrase of the shipped palette, as it stands in the file (code page 932, CR LF).
  first_line=$(head -n 1 "$work/settei.txt" | tr -d '\r\n' | wc -c)

  start
  shot 01-frame-and-palette
  # A click on the first phrase puts it on the clipboard; Ctrl+V pastes it into 無題.
  palette=$(xdotool search --onlyvisible --pid "$pid" | grep -vx "$frame" | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$palette")"
  xdotool mousemove $((X + 30)) $((Y + 12)) click 1
  sleep 0.4
  focus_frame
  key ctrl+v

  # The Find dialog comes up over the frame; Escape closes it.
  key ctrl+f
  waitfor 10 at_least '^文字列の検索$' 1 || fail "the Find dialog did not appear"
  shot 02-find-dialog
  key Escape
  waitfor 10 bash -c "[ \$(xdotool search --onlyvisible --name '^文字列の検索\$' | wc -l) -eq 0 ]" || fail "the Find dialog did not close"

  # Ctrl+S on the untitled document asks for a name in the real save dialog.
  focus_frame
  before=$(windows_of)
  key ctrl+s
  waitfor 10 more_windows_than "$before" || fail "no save dialog for Ctrl+S"
  sleep 0.5
  xdotool type --delay 20 "$work/memo.txt"
  key Return
  waitfor 10 test -s "$work/memo.txt" || fail "Ctrl+S did not write memo.txt"
  { phrase_bytes "$first_line"; printf '\r\n'; } >"$work/expect1"
  expect_file "$work/expect1"

  # Save As starts on the file's path; accepting it (and replacing the file) lists it as recent.
  focus_frame
  before=$(windows_of)
  key ctrl+a
  waitfor 10 more_windows_than "$before" || fail "no save dialog for Ctrl+A"
  sleep 0.5
  key Return
  sleep 0.5
  # Qt's dialog asks before replacing an existing file.
  if [ "$(windows_of)" -gt "$((before + 1))" ]; then key y; fi
  waitfor 10 grep -q "RecentFile1=$work/memo.txt" "$work/config/Veltrin/Veltrin.conf" \
    || fail "Save As did not store memo.txt as RecentFile1: $(cat "$work/config/Veltrin/Veltrin.conf" 2>/dev/null)"

  # A change, a second document, then Exit: the close question for the changed file, answered Yes.
  focus_frame
  xdotool type --delay 30 "X"
  key ctrl+n
  xdotool type --delay 30 "two"
  sleep 0.3
  shot 03-two-documents
  key alt+f x
  waitfor 10 at_least '^Veltrin Korvi$' 2 || fail "no close question at Exit"
  shot 04-close-question
  key y
  sleep 0.5
  # 無題:2 is asked next: No.
  waitfor 10 at_least '^Veltrin Korvi$' 2 && key n
  finish
  { phrase_bytes "$first_line"; printf 'X\r\n'; } >"$work/expect2"
  expect_file "$work/expect2"
  printf '%s' "$(cat "$work/pset.txt")" | grep -qE $'^-?[0-9]+,-?[0-9]+,-?[0-9]+\r\n-?[0-9]+,-?[0-9]+,-?[0-9]+\r?$' \
    || fail "pset.txt was not rewritten: $(od -c "$work/pset.txt" | head -3)"
  cmp -s "$work/pset.txt" "$work/pset.orig" && fail "pset.txt was not rewritten"

  # After a restart the file is the File menu's last entry: reopen it, change it, Ctrl+S.
  start
  focus_frame
  key alt+f Up Return
  sleep 0.5
  shot 05-reopened-from-recent
  focus_frame
  xdotool type --delay 30 "Y"
  key ctrl+s
  sleep 0.5
  { printf 'Y'; phrase_bytes "$first_line"; printf 'X\r\n'; } >"$work/expect3"
  waitfor 10 cmp -s "$work/memo.txt" "$work/expect3" || expect_file "$work/expect3"
  # Nothing is changed any more: Exit asks nothing.
  key alt+f x
  finish
  echo "PASS: paste from the palette, Find dialog, Ctrl+S and Save As through the real dialog, close question, recent entry after restart; screenshots in $shots"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool import
shots=$(shots_folder "$bin") || exit 1
work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
trap 'rm -rf "$work"' EXIT
cp "$work/pset.txt" "$work/pset.orig"
own_folders "$work" || exit 1
run_in_x bash "$0" --inside "$work" "$shots"
