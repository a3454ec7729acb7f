#!/usr/bin/env bash
# Recovery copies on the real program under a real X server: text typed into an untitled
# document and into a file opened from disk survives a SIGKILL; the next start asks once, Yes
# brings both back with their text and titles, and Save of the titled one writes its file
# without a question. Typed into and killed again while another program rewrites the file, the
# restored document's Save asks before overwriting. Killed again, a start answered No leaves no
# copy behind.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  shots=$3
  pid=
  rec="$work/data/Veltrin/recovery"
  on_failure() { find "$work/data" 2>/dev/null | sed 's/^/  data: /'; }
  source "$(dirname "${BASH_SOURCE[0]}")/support/xdo.sh"
  at_least() { [ "$(count_named "$1")" -ge "$2" ]; }
  exactly() { [ "$(count_named "$1")" -eq "$2" ]; }
  copies() { find "$rec" -name '*.recovery' 2>/dev/null | sort; }
  copy_count() { [ "$(copies | wc -l)" -eq "$1" ]; }
  start() { # then the frame, or the frame and the question
    (cd "$work" && exec ./veltrin-korvi >>"$work/log" 2>&1) &
    pid=$!
    waitfor 30 at_least '^Veltrin Korvi$' 1 || fail "the frame did not appear"
    sleep 1
    frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  }
  crash() { kill -9 "$pid"; wait "$pid" 2>/dev/null; pid=; }
  # A copy's fields: its title and its text (after the header's lines and a blank one).
  title_of() { printf '%b' "$(grep -a -m1 '^title=' "$1" | cut -d= -f2- | sed 's/%/\\x/g')"; }
  text_of() { tail -n +$(( $(grep -a -n -m1 '^$' "$1" | cut -d: -f1) + 1 )) "$1" | iconv -f UTF-16LE -t UTF-8; }
  copy_titled() { for f in $(copies); do [ "$(title_of "$f")" = "$1" ] && echo "$f"; done; }

  # First run: type into 無題, open letter.txt through the real dialog and type into it too.
  start
  focus_frame
  xdotool type --delay 30 "untitled one"
  key Return
  xdotool type --delay 30 "second"
  before=$(windows_of)
  key ctrl+o
  waitfor 10 more_windows_than "$before" || fail "no open dialog for Ctrl+O"
  sleep 0.5
  key ctrl+a
  xdotool type --delay 20 "$work/letter.txt"
  # Written just before it is read, as a file another program has just saved: the file's time
  # and the moment it is read fall in one tick of the file system's clock, where only the
  # content can tell a later change. The restored document's Save compares that content in
  # another process than the one that read it.
  cp "$work/letter.orig" "$work/letter.txt"
  key Return
  sleep 1
  focus_frame
  xdotool type --delay 30 "ADD"
  # Copies come a couple of seconds after the typing stops.
  waitfor 15 copy_count 2 || fail "no recovery copies of the two documents: $(copies)"
  crash

  # Second run: one question; Yes brings both documents back.
  start
  waitfor 10 at_least '^Veltrin Korvi$' 2 || fail "no question about the left documents"
  import -window root "$shots/01-question.png"
  key y
  waitfor 10 exactly '^Veltrin Korvi$' 1 || fail "the question did not close"
  sleep 0.5
  import -window root "$shots/02-recovered-documents.png"
  # The program copies what it brought back at once, under its own titles; the old copies go.
  waitfor 10 copy_count 2 || fail "the recovered documents were not copied again: $(copies)"
  untitled=$(copy_titled "無題:2")
  titled=$(copy_titled "${work^^}/LETTER.TXT")
  [ -n "$untitled" ] || fail "no document titled 無題:2: $(for f in $(copies); do title_of "$f"; echo; done)"
  [ -n "$titled" ] || fail "no document titled ${work^^}/LETTER.TXT"
  [ "$(dirname "$untitled")" = "$(dirname "$titled")" ] || fail "old copies are left: $(copies)"
  [ "$(text_of "$untitled" | od -An -c)" = "$(printf 'untitled one\r\nsecond' | od -An -c)" ] \
    || fail "無題:2 holds $(text_of "$untitled" | od -An -c)"
  [ "$(text_of "$titled" | od -An -c)" = "$(printf 'ADD日本語\r\nline 2\nline 3\rend\r\n' | od -An -c)" ] \
    || fail "LETTER.TXT holds $(text_of "$titled" | od -An -c)"
  # The titled document is the active one: Ctrl+S writes its file, no dialog for a name, and no
  # question either: nothing has touched the file since the copy was made (the copy keeps the
  # file's stamp, and this is another process than the one that read it).
  focus_frame
  before=$(windows_of)
  key ctrl+s
  { printf 'ADD'; cat "$work/letter.orig"; } >"$work/letter.expect"
  waitfor 10 cmp -s "$work/letter.txt" "$work/letter.expect" \
    || fail "Save wrote $(od -An -c "$work/letter.txt" | head -3)"
  sleep 1
  [ "$(windows_of)" -eq "$before" ] || { import -window root "$shots/03-false-alarm.png"; fail "Save of the recovered file asked a question or for a name"; }
  waitfor 10 copy_count 1 || fail "the saved document's copy was not removed: $(copies)"
  # Typed again, killed again; meanwhile another program rewrites the file.
  xdotool type --delay 30 "MORE"
  waitfor 15 copy_count 2 || fail "no recovery copy of the letter typed into again: $(copies)"
  crash
  printf 'theirs\r\n' >"$work/letter.txt"

  # Third run: Yes again; now Save asks before overwriting what the other program wrote.
  start
  waitfor 10 at_least '^Veltrin Korvi$' 2 || fail "no question about the left documents"
  key y
  waitfor 10 exactly '^Veltrin Korvi$' 1 || fail "the question did not close"
  sleep 0.5
  focus_frame
  key ctrl+s
  waitfor 10 at_least '^Veltrin Korvi$' 2 || fail "Save did not ask before overwriting a file another program changed"
  import -window root "$shots/03-changed-by-another-program.png"
  key y
  waitfor 10 exactly '^Veltrin Korvi$' 1 || fail "the overwrite question did not close"
  # MORE went where the restored document's caret was: at its start.
  { printf 'MOREADD'; cat "$work/letter.orig"; } >"$work/letter.expect"
  waitfor 10 cmp -s "$work/letter.txt" "$work/letter.expect" \
    || fail "Save after Yes wrote $(od -An -c "$work/letter.txt" | head -3)"
  waitfor 10 copy_count 1 || fail "the saved document's copy was not removed: $(copies)"
  crash

  # Fourth run: No discards what was left, and nothing is left on disk.
  start
  waitfor 10 at_least '^Veltrin Korvi$' 2 || fail "no question about 無題:2"
  key n
  waitfor 10 exactly '^Veltrin Korvi$' 1 || fail "the question did not close"
  waitfor 10 copy_count 0 || fail "copies are left after No: $(copies)"
  # Nothing changed: Exit asks nothing, and the editor leaves no file behind.
  focus_frame
  key alt+f x
  waitfor 20 bash -c "! kill -0 $pid" || fail "the program did not end"
  wait "$pid" || fail "the program ended with an error"
  pid=
  [ -z "$(find "$rec" -type f 2>/dev/null)" ] || fail "files are left: $(find "$rec" -type f)"
  cmp -s "$work/letter.txt" "$work/letter.expect" || fail "letter.txt changed after the save"
  echo "PASS: copies survived SIGKILL, Yes brought both documents back with text and titles, Save wrote the file without a false alarm and asked only when another program had changed it, No left nothing"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool import iconv
shots=$(shots_folder "$bin" recovery) || exit 1
work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
trap 'rm -rf "$work"' EXIT
# As Windows writes it: code page 932 (日本語), CR LF, with a bare LF and a bare CR among them.
printf '\x93\xfa\x96\x7b\x8c\xea\r\nline 2\nline 3\rend\r\n' >"$work/letter.txt"
cp "$work/letter.txt" "$work/letter.orig"
own_folders "$work" || exit 1
run_in_x bash "$0" --inside "$work" "$shots"
