#!/usr/bin/env bash
# Starts the real program on a real X server (Xvfb, the xcb platform) from a fresh application
# folder, checks that the frame, the palette and the first document come up, then ends it
# through a document's Exit and checks that the layout file was rewritten.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  source "$(dirname "${BASH_SOURCE[0]}")/support/xdo.sh"
  visible_named() { [ "$(xdotool search --onlyvisible --name '^Veltrin Korvi$' 2>/dev/null | wc -l)" -ge "$1" ]; }

  (cd "$work" && exec ./veltrin-korvi >"$work/log" 2>&1) &
  pid=$!
  waitfor 30 visible_named 1 || fail "the frame \"Veltrin Korvi\" did not appear"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  # The palette is the program's other top-level window.
  waitfor 10 bash -c "[ \$(xdotool search --onlyvisible --pid $pid | wc -l) -ge 2 ]" || fail "the phrase palette did not appear"

  # Type into the first document, then Exit from its File menu: a changed document must be asked
  # about, which shows that the untitled document was there and had the focus.
  xdotool windowfocus --sync "$frame" 2>/dev/null || xdotool windowfocus "$frame"
  sleep 0.5
  xdotool type --delay 30 "abc"
  sleep 0.3
  xdotool key --delay 100 alt+f x
  waitfor 10 visible_named 2 || fail "no close question for the changed document 無題"
  sleep 0.3
  xdotool key n
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after the close question"
  wait "$pid"; rc=$?
  [ "$rc" -eq 0 ] || fail "the program ended with exit code $rc"
  printf '%s' "$(cat "$work/pset.txt")" | grep -qE $'^-?[0-9]+,-?[0-9]+,-?[0-9]+\r\n-?[0-9]+,-?[0-9]+,-?[0-9]+\r?$' \
    || fail "pset.txt was not rewritten as two records: $(od -c "$work/pset.txt" | head -3)"
  cmp -s "$work/pset.txt" "$work/pset.orig" && fail "pset.txt was not rewritten"
  echo "PASS: frame, palette and 無題 came up; the close question was asked; pset.txt was rewritten"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool
# Japanese captions need a Japanese gothic font; offscreen tests cannot see a missing one.
fc-list :lang=ja family | grep -q . || { echo "FAIL: no Japanese font is installed (fonts-ipafont-gothic)"; exit 1; }

# Spaces that a rewrite leaves out, so that a rewrite shows.
work=$(program_folder "$bin" "$src" '100, 9000, 7000\r\n9500, 2000, 6000\r\n') || exit 1
trap 'rm -rf "$work"' EXIT
cp "$work/pset.txt" "$work/pset.orig"
own_folders "$work" || exit 1
run_in_x bash "$0" --inside "$work"
