#!/usr/bin/env bash
# The real program as a screen reader and a keyboard user meet it, on a private session bus with
# the desktop's accessibility bus: the toolbar's named push buttons and their press action (Open
# pressed that way brings up the Open dialog), the phrase palette's names, then with real keys
# F6, Down, Enter and Ctrl+V pasting the second phrase into the document, saved and its bytes
# checked, and F6 and Escape handing the focus back from the palette; the text area's name, the
# one menu bar and no hidden entry in the tree; the status bar's fields read after real caret moves
# and the moves announced; 定型文を編集, a new phrase typed and saved, and the palette reading it
# whole at once; at last the document buttons reported hidden once no document is open.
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
    echo "  accessibility tree, top level:"
    atspi windows 2>&1 | sed 's/^/    /'
  }
  shot() { import -window root "$shots/$1.png" || fail "no screenshot $1"; }
  at_least() { [ "$(count_named "$1")" -ge "$2" ]; }
  focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
  saved_is() { cmp -s "$work/memo.txt" "$1"; }
  expect_lines() { # what, expected file, actual file
    diff -u "$2" "$3" >"$work/diff" || fail "$1 differ: $(cat "$work/diff")"
  }

  # An application registers on the accessibility bus only as it starts: the registry first.
  atspi wake >/dev/null || fail "the accessibility registry did not start"
  (cd "$work" && exec env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ./veltrin-korvi >>"$work/log" 2>&1) &
  pid=$!
  waitfor 30 at_least '^Veltrin Korvi$' 1 || fail "the frame did not appear"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  waitfor 10 more_windows_than 1 || fail "the phrase palette did not appear"
  palette=$(xdotool search --onlyvisible --pid "$pid" | grep -vx "$frame" | head -n 1)
  within 20 atspi running || fail "the program is not on the accessibility bus"
  sleep 1
  shot 01-started

  # The toolbar: five named push buttons with a press action, in their order on the strip.
  atspi buttons >"$work/buttons" || fail "could not read the buttons"
  printf '%s|shown|Press\n' 上書保存 ﾌｧｲﾙを開く 切り取り ｺﾋﾟｰ 貼り付け >"$work/buttons.expected"
  expect_lines "the toolbar's buttons" "$work/buttons.expected" "$work/buttons"

  # The palette: a named window and list, each phrase named by its text.
  { printf 'frame|定型文\nlist|定型文\n'; iconv -f CP932 -t UTF-8 "$work/settei.txt" | tr -d '\r' | grep -v '^$'; } \
    >"$work/palette.expected" || fail "could not read settei.txt"
  atspi palette >"$work/palette" || fail "could not read the palette"
  expect_lines "the palette's names" "$work/palette.expected" "$work/palette"

  # Pressing Open the way a screen reader does brings up the Open dialog; Escape closes it.
  before=$(windows_of)
  atspi press ﾌｧｲﾙを開く || fail "could not press the Open button"
  waitfor 10 more_windows_than "$before" || fail "no Open dialog after pressing the Open button"
  within 10 bash -c "atspi windows | grep -q '^dialog|.*|shown$'" \
    || fail "the Open dialog is not on the accessibility bus"
  sleep 0.5
  shot 02-open-dialog
  key Escape
  waitfor 10 bash -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -le $before ]" \
    || fail "the Open dialog did not close"

  # F6 from the document: the palette has the focus, on the first phrase.
  focus_frame
  focus_is "$frame" || fail "the frame did not take the focus"
  key F6
  waitfor 10 focus_is "$palette" || fail "F6 did not move the focus to the palette (focus on $(xdotool getwindowfocus))"
  within 10 bash -c "atspi focused | grep -q '^list'" \
    || fail "the palette's list does not report the focus: $(atspi focused)"
  shot 03-palette-focused
  # Down chooses the second phrase, Enter takes it back to the document, Ctrl+V pastes it.
  key Down
  key Return
  waitfor 10 focus_is "$frame" || fail "Enter did not give the focus back to the document"
  key ctrl+v
  before=$(windows_of)
  key ctrl+s
  waitfor 10 more_windows_than "$before" || fail "no save dialog for Ctrl+S"
  sleep 0.5
  xdotool type --delay 20 "$work/memo.txt"
  key Return
  waitfor 10 test -s "$work/memo.txt" || fail "Ctrl+S did not write memo.txt"
  second=$(LC_ALL=C tr -d '\r' <"$work/settei.txt" | LC_ALL=C grep -av '^$' | sed -n 2p)
  { printf '%s' "$second"; printf '\r\n'; } >"$work/expect1"
  waitfor 5 saved_is "$work/expect1" \
    || fail "memo.txt holds $(od -An -tx1 "$work/memo.txt" | head -3), expected $(od -An -tx1 "$work/expect1" | head -3)"

  # F6 then Escape, F6 then F6: each time the keys typed next land in the document again.
  focus_frame
  key F6
  waitfor 10 focus_is "$palette" || fail "F6 did not move the focus to the palette a second time"
  key Escape
  waitfor 10 focus_is "$frame" || fail "Escape did not give the focus back to the document"
  xdotool type --delay 30 "Y"
  key F6
  waitfor 10 focus_is "$palette" || fail "F6 did not move the focus to the palette a third time"
  key F6
  waitfor 10 focus_is "$frame" || fail "F6 in the palette did not give the focus back to the document"
  xdotool type --delay 30 "Z"
  key ctrl+s
  { printf '%sYZ\r\n' "$second"; } >"$work/expect2"
  waitfor 10 saved_is "$work/expect2" \
    || fail "memo.txt holds $(od -An -tx1 "$work/memo.txt" | head -3), expected $(od -An -tx1 "$work/expect2" | head -3)"
  shot 04-saved

  # The text area is named by its document, as its title shows it (the path upper-cased); the
  # tree holds the one menu bar on show, and no menu entry that is not on show.
  upper=$(printf '%s' "$work/memo.txt" | tr '[:lower:]' '[:upper:]')
  atspi texts | cut -d'|' -f1 >"$work/texts"
  printf '%s\n' "$upper" >"$work/texts.expected"
  expect_lines "the text areas' names" "$work/texts.expected" "$work/texts"
  [ "$(atspi menubars)" = "menu bar|shown" ] || fail "menu bars in the tree: $(atspi menubars | tr '\n' ' ')"
  atspi menuitems >"$work/items" || fail "could not read the menu entries"
  grep -q '^RecentFile' "$work/items" && fail "entries not on show are in the tree: $(grep '^RecentFile' "$work/items" | tr '\n' ' ')"
  grep -qx 'ｽﾃｰﾀｽﾊﾞｰ(S)' "$work/items" || fail "the menu entries are not in the tree"

  # The status bar, switched on as a screen reader chooses an entry: its fields read as what they
  # show after real caret moves, and each move is told as a change of the position's name and text.
  atspi menu 'ｽﾃｰﾀｽﾊﾞｰ(S)' || fail "could not choose ｽﾃｰﾀｽﾊﾞｰ"
  atspi events 12 object:text-changed:insert object:property-change:accessible-name >"$work/events" 2>&1 &
  listener=$!
  waitfor 10 grep -q '^ready' "$work/events" || fail "the event listener did not start: $(cat "$work/events")"
  focus_frame
  key End Return
  xdotool type --delay 30 "ab"
  { printf '置換の結果|置換の結果|\n行 2, 桁 3|カーソル位置|行 2, 桁 3\n'
    printf 'ｼﾌﾄJIS (932)|文字コード|ｼﾌﾄJIS (932)\n'
    # The count leaves the line breaks out.
    printf '文字数 17|文字数|文字数 17\nCR+LF|改行コード|CR+LF\n'
    # Two lines of the text, each a line of 20 cells.
    printf '原稿用紙 0 枚 2 行|原稿用紙の枚数|原稿用紙 0 枚 2 行\n'; } >"$work/status.expected"
  within 10 bash -c "atspi status | cmp -s - '$work/status.expected'"
  atspi status >"$work/status"
  expect_lines "the status fields after End, Enter and ab" "$work/status.expected" "$work/status"
  # Up keeps the caret's place on the screen, not its column: Home then puts it at the start.
  key Up Home
  sed -i 's/行 2, 桁 3/行 1, 桁 1/g' "$work/status.expected"
  within 10 bash -c "atspi status | cmp -s - '$work/status.expected'"
  atspi status >"$work/status"
  expect_lines "the status fields after Up and Home" "$work/status.expected" "$work/status"
  shot 05-status-bar
  wait "$listener"
  for told in 'object:text-changed:insert|label|.*|行 2, 桁 3' 'object:text-changed:insert|label|.*|行 1, 桁 1' \
    'object:property-change:accessible-name|label|行 1, 桁 1|'; do
    grep -q "^$told" "$work/events" || fail "no event $told; events: $(grep label "$work/events" | tr '\n' ' ')"
  done
  key ctrl+s
  printf '%sYZ\r\nab\r\n' "$second" >"$work/expect3"
  waitfor 10 saved_is "$work/expect3" || fail "memo.txt holds $(od -An -tx1 "$work/memo.txt" | head -3)"

  # 定型文を編集 opens the phrases in a document of their own; a long first phrase typed there and
  # saved with Ctrl+S is in the palette at once, named and described whole, the others after it.
  atspi menu '定型文を編集(E)' || fail "could not choose 定型文を編集"
  within 10 bash -c "atspi texts | grep -qi '^[^|]*SETTEI.TXT|'" || fail "定型文を編集 opened no document: $(atspi texts | cut -d'|' -f1)"
  sleep 0.5
  focus_frame
  key ctrl+Home
  long='A phrase longer than the palette is wide, read whole by a screen reader'
  xdotool type --delay 30 "$long"
  key Return ctrl+s
  { printf '%s|%s\n' "$long" "$long"
    tail -n +3 "$work/palette.expected" | while IFS= read -r phrase; do printf '%s|%s\n' "$phrase" "$phrase"; done; } \
    >"$work/phrases.expected"
  within 10 bash -c "atspi phrases | cmp -s - '$work/phrases.expected'"
  atspi phrases >"$work/phrases"
  expect_lines "the palette's phrases after 定型文を編集 and Ctrl+S" "$work/phrases.expected" "$work/phrases"
  shot 06-phrases-edited
  atspi menu 閉じる || fail "could not close the phrases' document"
  within 10 bash -c "! atspi texts | grep -qi 'SETTEI.TXT'" || fail "the phrases' document did not close"

  # With the last document closed, the four document buttons are reported hidden, Open not.
  atspi menu 閉じる || fail "could not choose 閉じる"
  printf '%s|hidden|Press\n' 上書保存 >"$work/buttons.expected"
  printf '%s|shown|Press\n' ﾌｧｲﾙを開く >>"$work/buttons.expected"
  printf '%s|hidden|Press\n' 切り取り ｺﾋﾟｰ 貼り付け >>"$work/buttons.expected"
  within 10 bash -c "atspi buttons | cmp -s - '$work/buttons.expected'"
  atspi buttons >"$work/buttons"
  expect_lines "the toolbar's buttons with no document" "$work/buttons.expected" "$work/buttons"
  # The frame's own menu bar stands alone in the tree now.
  [ "$(atspi menubars)" = "menu bar|shown" ] || fail "menu bars in the tree with no document: $(atspi menubars | tr '\n' ' ')"

  focus_frame
  key alt+f x
  waitfor 20 ended || fail "the program did not end"
  wait "$pid" || fail "the program ended with an error"
  echo "PASS: named toolbar buttons and their press action, palette names, F6/Down/Enter/Ctrl+V and F6/Escape back, text area names, one menu bar, status fields and their announcements, phrases edited and read whole; screenshots in $shots"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool import iconv dbus-run-session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: pyatspi is not installed (tools/deps.sh installs it)"; exit 77; }
src=$(cd "$src" && pwd)
shots=$(shots_folder "$bin" accessibility) || exit 1
work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
trap 'rm -rf "$work"' EXIT
# The accessibility bus keeps its socket in the runtime folder: one of the test's own.
own_folders "$work" || exit 1
# The session bus finds the accessibility services in the system's data folders; the editor
# inside keeps its own.
run_in_x env XDG_DATA_DIRS="$KORVI_SYSTEM_DATA_DIRS" dbus-run-session -- \
  env XDG_DATA_DIRS="$XDG_DATA_DIRS" bash "$0" --inside "$work" "$shots" "$src"
