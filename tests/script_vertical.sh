#!/usr/bin/env bash
# The real program on a real X server: a letter written as Windows tools write it (code page 932,
# CR LF) opened from the command line, ｳｨﾝﾄﾞｳ → 縦書きで表示 by its key Ctrl+Shift+T, the vertical
# window up beside the frame and turning its pages by keys; screenshots in e2e-shots/vertical/.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  shots=$3
  source "$(dirname "${BASH_SOURCE[0]}")/support/xdo.sh"
  visible() { [ "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" -ge 1 ]; }

  (cd "$work" && exec ./veltrin-korvi "$work/tegami.txt" >"$work/log" 2>&1) &
  pid=$!
  waitfor 30 visible '^Veltrin Korvi' || fail "the frame did not appear"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi' | head -n 1)
  xdotool windowfocus --sync "$frame" 2>/dev/null || xdotool windowfocus "$frame"
  sleep 0.5
  xdotool key --delay 100 ctrl+shift+t
  waitfor 20 visible '^縦書き - ' || fail "no vertical window after Ctrl+Shift+T: $(xdotool search --onlyvisible --pid "$pid" getwindowname %@ 2>/dev/null | tr '\n' ' ')"
  vertical=$(xdotool search --onlyvisible --name '^縦書き - ' | head -n 1)
  name=$(xdotool getwindowname "$vertical")
  case "$name" in *TEGAMI.TXT*|*tegami.txt*) ;; *) fail "the vertical window shows \"$name\", not the letter" ;; esac
  sleep 1
  import -window "$vertical" "$shots/letter.png" || fail "no screenshot of the vertical window"
  # Not an empty page: the letter's ink darkens it.
  mean=$(convert "$shots/letter.png" -colorspace Gray -format '%[fx:mean]' info:)
  awk -v m="$mean" 'BEGIN { exit !(m < 0.97) }' || fail "the vertical window looks empty (mean $mean)"
  # The 原稿用紙 choice by keys: its label's Alt+S, then Down.
  xdotool windowfocus --sync "$vertical" 2>/dev/null || xdotool windowfocus "$vertical"
  sleep 0.3
  xdotool key --delay 150 alt+s Down
  sleep 1
  import -window "$vertical" "$shots/manuscript.png" || fail "no screenshot of the manuscript grid"
  cmp -s "$shots/letter.png" "$shots/manuscript.png" && fail "choosing 原稿用紙 changed nothing"
  kill "$pid"; wait "$pid" 2>/dev/null
  echo "PASS: Ctrl+Shift+T opened the vertical window of the letter; 便箋 and 原稿用紙 shots in $shots"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool import convert iconv
fc-list :lang=ja family | grep -q . || { echo "FAIL: no Japanese font is installed (fonts-ipafont-gothic)"; exit 1; }
shots=$(shots_folder "$bin" vertical-program) || exit 1
work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
trap 'rm -rf "$work"' EXIT
printf '拝啓\r\n　新緑の候、「ハーブティーの会」は5月24日に開きます。\r\n敬具\r\n' | iconv -f UTF-8 -t CP932 >"$work/tegami.txt" \
  || { echo "FAIL: could not write the letter in code page 932"; exit 1; }
own_folders "$work" || exit 1
run_in_x bash "$0" --inside "$work" "$shots"
