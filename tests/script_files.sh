#!/usr/bin/env bash
# Files as a file manager hands them over, on the real program under a real X server with a
# window manager: a 115 KB UTF-8 file named on the command line and another handed over by a
# second start both load whole (no 65,000-byte limit); a new name from a second start is an
# empty document whose first Ctrl+S writes it; Ctrl+F4 closes an unchanged document at once and
# asks about a changed one; F6 with no document open goes to the palette; a 70,000-byte file
# through Ctrl+O is refused, and opens once ｵﾌﾟｼｮﾝ > 大きなﾌｧｲﾙも開く is chosen; fifty folders
# handed over at once bring one message.
# Each loaded file is checked whole by typing at its end and saving: the file on disk must be
# the original with the typed letter after it.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  shots=$3
  pid=
  source "$(dirname "${BASH_SOURCE[0]}")/support/xdo.sh"
  at_least() { [ "$(count_named "$1")" -ge "$2" ]; }
  shot() { import -window root "$shots/$1.png" || fail "no screenshot $1"; }
  windows_are() { [ "$(windows_of)" -eq "$1" ]; }
  # The file holds the original's bytes and then the given ones (printf escapes allowed).
  holds() { cmp -s "$1" <(cat "$2"; printf "$3"); }
  expect_holds() { # file original tail what
    waitfor 15 holds "$1" "$2" "$3" || fail "$4: $(basename "$1") holds $(tail -c 40 "$1" | od -An -c | head -3) at its end"
  }
  second_start() { # files...: a later start hands them over and ends at once with status 0
    timeout 20 env -C "$work" ./veltrin-korvi "$@" >>"$work/log" 2>&1 || fail "the second start ended with status $?"
    sleep 1
  }
  # The question and message boxes are windows of the program's own; frame and palette are two.
  no_box() { sleep 0.8; windows_are 2 || fail "$1: a window came up ($(windows_of) windows)"; }
  open_by_dialog() { # path: Ctrl+O, the real dialog, the path typed and Return
    key ctrl+o
    waitfor 10 more_windows_than 2 || fail "no open dialog for Ctrl+O"
    sleep 0.5
    key ctrl+a
    xdotool type --delay 10 "$1"
    key Return
  }

  # openbox finds its theme among the system's data folders; the editor keeps its own.
  XDG_DATA_DIRS=$KORVI_SYSTEM_DATA_DIRS openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm=openbox
  sleep 1

  (cd "$work" && exec ./veltrin-korvi "$work/big1.txt" >>"$work/log" 2>&1) &
  pid=$!
  waitfor 30 at_least '^Veltrin Korvi$' 1 || fail "the frame did not appear"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  waitfor 10 more_windows_than 1 || fail "the phrase palette did not appear"
  sleep 1
  # No "too large" message: frame and palette only.
  no_box "big1.txt on the command line"
  shot 01-command-line-115KB
  focus_frame
  key ctrl+End
  xdotool type --delay 30 "X"
  key ctrl+s
  expect_holds "$work/big1.txt" "$work/big1.orig" 'X\n' "the file named on the command line was not loaded whole"
  no_box "Ctrl+S on big1.txt"

  # A second start hands its file over: it opens in the running editor, whole.
  second_start "$work/big2.txt"
  no_box "big2.txt from a second start"
  shot 02-second-start-115KB
  focus_frame
  key ctrl+End
  xdotool type --delay 30 "Y"
  key ctrl+s
  expect_holds "$work/big2.txt" "$work/big2.orig" 'Y\n' "the file from a second start was not loaded whole"

  # A new name: an empty document of that name, nothing on disk until Ctrl+S writes it.
  second_start "$work/新しいメモ.txt"
  no_box "a new name"
  [ -e "$work/新しいメモ.txt" ] && fail "the new name was made on disk before a save"
  focus_frame
  xdotool type --delay 30 "memo"
  key ctrl+s
  no_box "Ctrl+S on the new name asked something"
  waitfor 10 cmp -s "$work/新しいメモ.txt" <(printf 'memo\r\n') \
    || fail "Ctrl+S on the new name wrote $(od -An -c "$work/新しいメモ.txt" 2>&1 | head -2)"
  shot 03-new-name-saved

  # Ctrl+O keeps its limit: 70,000 bytes are refused with its message.
  open_by_dialog "$work/seventy.txt"
  waitfor 10 windows_are 3 || fail "no message for a 70,000-byte file through Ctrl+O"
  shot 04-ctrl-o-too-large
  key Return
  waitfor 10 windows_are 2 || fail "the message did not close"

  # Fifty folders handed over by one second start: one message that names them all, not fifty
  # boxes one after another.
  folders=()
  for i in $(seq 1 50); do mkdir -p "$work/folder$i" && folders+=("$work/folder$i"); done
  second_start "${folders[@]}"
  waitfor 10 windows_are 3 || fail "no message for fifty folders"
  sleep 1
  windows_are 3 || fail "fifty folders brought $(windows_of) windows, not one message"
  shot 05-fifty-folders
  key Return
  no_box "fifty folders: another box after the first"

  # Ctrl+F4 on an unchanged document (the saved memo): closed at once, no question. The next
  # one takes the keys: a letter typed and saved lands in one of the two large files.
  key ctrl+F4
  no_box "Ctrl+F4 on an unchanged document"
  xdotool type --delay 30 "Z"
  key ctrl+s
  if waitfor 5 holds "$work/big2.txt" "$work/big2.orig" 'YZ\n'; then
    other=big1 done=YZ
  elif waitfor 5 holds "$work/big1.txt" "$work/big1.orig" 'XZ\n'; then
    other=big2 done=XZ
  else
    fail "after Ctrl+F4 on the memo, the typing went to neither large file"
  fi
  # Ctrl+F4 on a changed document asks; No closes it without saving.
  xdotool type --delay 30 "W"
  key ctrl+F4
  waitfor 10 windows_are 3 || fail "Ctrl+F4 on a changed document did not ask"
  shot 05-ctrl-f4-question
  key n
  waitfor 10 windows_are 2 || fail "the close question did not close"
  closed=big2; [ "$other" = big2 ] && closed=big1
  holds "$work/$closed.txt" "$work/$closed.orig" "${done:0:1}Z\n" || fail "No at the close question wrote $closed.txt"
  # The last one, unchanged, goes at once too; then the frame's own menu bar shows.
  key ctrl+F4
  no_box "Ctrl+F4 on the last document"

  # F6 with no document open: the palette has the focus; F6 there comes back.
  palette=$(xdotool search --onlyvisible --pid "$pid" | grep -vx "$frame" | head -n 1)
  key F6
  focused_on() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
  waitfor 5 focused_on "$palette" || fail "F6 with no document did not go to the palette (focus on $(xdotool getwindowfocus getwindowname))"
  key F6
  waitfor 5 focused_on "$frame" || fail "F6 in the palette did not come back to the frame"

  # ｵﾌﾟｼｮﾝ > 大きなﾌｧｲﾙも開く in the frame's own menu bar, then a new document and Ctrl+O.
  key alt+o b
  waitfor 5 grep -q '^OpenLargeFiles=true' "$work/config/Veltrin/Veltrin.conf" \
    || fail "the choice is not kept: $(cat "$work/config/Veltrin/Veltrin.conf")"
  key alt+f n
  open_by_dialog "$work/seventy.txt"
  no_box "Ctrl+O on 70,000 bytes with 大きなﾌｧｲﾙも開く chosen"
  shot 06-ctrl-o-large-file-opened
  key ctrl+End
  xdotool type --delay 30 "R"
  key ctrl+s
  expect_holds "$work/seventy.txt" "$work/seventy.orig" 'R\r\n' "the 70,000-byte file was not loaded whole"

  key alt+f x
  waitfor 20 ended || fail "the program did not end"
  wait "$pid" || fail "the program ended with an error"
  pid=
  echo "PASS: 115 KB from the command line and from a second start, a new name saved by Ctrl+S, Ctrl+F4 with and without changes, F6 with no document, Ctrl+O's limit and 大きなﾌｧｲﾙも開く; screenshots in $shots"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool import openbox iconv timeout
[ -d /usr/share/man/ja/man1 ] || { echo "SKIP: manpages-ja is not installed (tools/deps.sh installs it)"; exit 77; }
shots=$(shots_folder "$bin" files) || exit 1
work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
trap 'rm -rf "$work"' EXIT
# Two files of about 115 KB of Japanese text we did not write: whole manual pages from Debian's
# manpages-ja, UTF-8 with LF breaks, as a Linux program writes them.
make_large() { # file first-page: whole pages from the first-page-th on, past 115 KB
  local page
  : >"$1"
  for page in $(ls /usr/share/man/ja/man1/*.gz | tail -n +"$2"); do
    zcat "$page" 2>/dev/null | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 || continue
    zcat "$page" >>"$1"
    [ "$(stat -c %s "$1")" -gt 117760 ] && break
  done
  [ "$(stat -c %s "$1")" -gt 117760 ] && [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ]
}
make_large "$work/big1.txt" 1 || { echo "FAIL: too few Japanese manual pages for a 115 KB file"; exit 1; }
make_large "$work/big2.txt" 200 || { echo "FAIL: too few Japanese manual pages for a second 115 KB file"; exit 1; }
cp "$work/big1.txt" "$work/big1.orig"
cp "$work/big2.txt" "$work/big2.orig"
# 70,000 bytes of ASCII lines with CR LF: code page 932 as far as the editor can tell.
for _ in $(seq 1000); do printf '%068d\r\n' 0; done >"$work/seventy.txt"
[ "$(stat -c %s "$work/seventy.txt")" -eq 70000 ] || { echo "FAIL: seventy.txt is not 70,000 bytes"; exit 1; }
cp "$work/seventy.txt" "$work/seventy.orig"
own_folders "$work" || exit 1
run_in_x bash "$0" --inside "$work" "$shots"
