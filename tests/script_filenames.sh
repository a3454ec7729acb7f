#!/usr/bin/env bash
# A file named on the command line whose name is not valid UTF-8, beside the file its text form
# would name (the byte FF read as U+FFFD, written back as EF BF BD): the real program refuses it
# with a message, opens neither file, writes neither on Ctrl+S and does not list it as recent.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  pid=
  source "$(dirname "${BASH_SOURCE[0]}")/support/xdo.sh"
  at_least() { [ "$(count_named "$1")" -ge "$2" ]; }
  none_named() { [ "$(count_named "$1")" -eq 0 ]; }

  (cd "$work" && exec ./veltrin-korvi $'bad\xff.txt' >"$work/log" 2>&1) &
  pid=$!
  waitfor 30 at_least '^Veltrin Korvi$' 1 || fail "the frame did not appear"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  # The refusal, titled with the application title.
  waitfor 15 at_least '^Veltrin$' 1 || fail "no message about the name"
  key Return
  waitfor 10 none_named '^Veltrin$' || fail "the message did not close"

  # Whatever document has the keys now is not the look-alike: Ctrl+S must not write it.
  focus_frame
  xdotool type --delay 30 "typed"
  before=$(windows_of)
  key ctrl+s
  # An untitled document asks for a name; that dialog is cancelled.
  if waitfor 5 more_windows_than "$before"; then key Escape; fi
  sleep 0.5
  [ "$(od -An -c "$work/bad"$'\xef\xbf\xbd'".txt")" = "$(printf 'look-alike\r\n' | od -An -c)" ] \
    || fail "the look-alike file was written: $(od -An -c "$work/bad"$'\xef\xbf\xbd'".txt")"
  [ "$(od -An -c "$work/bad"$'\xff'".txt")" = "$(printf 'real\r\n' | od -An -c)" ] || fail "the named file was written"

  focus_frame
  key alt+f x
  waitfor 10 at_least '^Veltrin Korvi$' 2 && key n
  waitfor 20 ended || fail "the program did not end"
  wait "$pid"; pid=
  if grep -rqa 'bad' "$work/config" 2>/dev/null; then
    fail "the name was listed as a recent file: $(grep -ra 'bad' "$work/config")"
  fi
  echo "PASS: the name was refused with a message; neither file was opened, written or listed"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool od
work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
trap 'rm -rf "$work"' EXIT
printf 'real\r\n' >"$work/bad"$'\xff'".txt"
printf 'look-alike\r\n' >"$work/bad"$'\xef\xbf\xbd'".txt"
own_folders "$work" || exit 1
run_in_x bash "$0" --inside "$work"
