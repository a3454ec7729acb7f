#!/usr/bin/env bash
# Japanese typed the way Linux users type it: through an input method, preedit first, then a
# commit. Run twice, under IBus and under fcitx5, each with the Mozc engine, with real keys:
#  - a code page 932 letter opened, a menu opened, the palette visited with F6 and back, a click
#    in the text, then Exit: no question, and no recovery copy meanwhile (an input method sends
#    events that change nothing at every focus and click);
#  - the letter opened again: Replace All, one Ctrl+Z, Ctrl+S writes the original bytes; then
#    日本語 and 〜 (which Mozc commits as U+301C WAVE DASH) typed at its end and saved with Ctrl+S
#    as Windows writes them; each Ctrl+Z takes one commit back, each Ctrl+Y brings it again; the
#    copy on the clipboard shows the text held U+301C; Save As, then Exit: no question.
# Mozc will not run as root and the input methods serve only their own user, so each X session
# runs as an unprivileged user when the test is started as root.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  shots=$3
  im=$4
  pid=
  daemon=
  cd "$work"
  cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$daemon" ] && kill "$daemon" 2>/dev/null
    # The engine and the converter are re-parented away from us: end whatever carries our tag.
    for p in /proc/[0-9]*; do
      grep -qz "^KORVI_IME_TAG=$work\$" "$p/environ" 2>/dev/null && kill "${p#/proc/}" 2>/dev/null
    done
    [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  }
  trap cleanup EXIT
  on_failure() { sed "s/^/  $im: /" "$work/im.log" 2>/dev/null | tail -20; }
  wm=$im
  source "$work/support/xdo.sh"
  at_least() { [ "$(count_named "$1")" -ge "$2" ]; }
  none_named() { [ "$(count_named "$1")" -eq 0 ]; }
  engine_is() { [ "$(ibus engine 2>/dev/null)" = "$1" ]; }
  # The file's bytes are exactly those of the expected file.
  file_is() { cmp -s "$1" "$2"; }
  hex() { od -An -tx1 "$1" | tr -s ' \n' ' '; }
  expect_file() { # file expected what
    waitfor 10 file_is "$1" "$2" || fail "$3: $(basename "$1") holds$(hex "$1"), not$(hex "$2")"
  }
  recovery_copies() { find "$work/home/data" -name '*.recovery' 2>/dev/null | wc -l; }

  export KORVI_IME_TAG=$work
  eval "$(dbus-launch --sh-syntax)" || fail "no session bus"
  if [ "$im" = ibus ]; then
    ibus-daemon --panel disable --emoji-extension disable --replace >"$work/im.log" 2>&1 &
    daemon=$!
    waitfor 30 bash -c "ibus list-engine | grep -q mozc-jp" || fail "IBus does not list the Mozc engine"
  else
    fcitx5 --disable=all --enable=dbus,dbusfrontend,xcb,keyboard,mozc >"$work/im.log" 2>&1 &
    daemon=$!
    waitfor 30 fcitx5-remote || fail "fcitx5 did not start"
  fi
  # Input on and off: Mozc under IBus starts with its input off and Zenkaku_Hankaku switches it;
  # fcitx5 switches between the keyboard and Mozc, which starts in hiragana.
  input_on() {
    if [ "$im" = ibus ]; then key Zenkaku_Hankaku; else fcitx5-remote -o; sleep 0.3; fi
  }
  input_off() {
    if [ "$im" = ibus ]; then key Zenkaku_Hankaku; else fcitx5-remote -c; sleep 0.3; fi
  }

  start() { # the editor with the letter, focused, the input method attached to it
    # Data folders of its own, so that an installed editor's files are not found; the input
    # methods and the bus keep the system's.
    (XDG_DATA_DIRS="$work/home/data-dirs" exec ./veltrin-korvi letter.txt >>"$work/log" 2>&1) &
    pid=$!
    waitfor 30 at_least '^Veltrin Korvi$' 1 || fail "the frame did not appear"
    sleep 1
    frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
    focus_frame
    if [ "$im" = ibus ]; then
      # The command says it failed even when it worked: ask which engine is on.
      ibus engine mozc-jp >/dev/null 2>&1
      waitfor 10 engine_is mozc-jp || fail "IBus did not switch to Mozc: $(ibus engine 2>&1)"
    fi
    focus_frame
  }
  click_text() { # below the text's last line
    eval "$(xdotool getwindowgeometry --shell "$frame")"
    xdotool mousemove $((X + 100)) $((Y + 160)) click 1
    sleep 0.5
  }
  exit_without_question() { # what: Exit ends the program with no question
    key alt+f x
    if ! waitfor 10 ended; then
      import -window root "$shots/$im-question.png" 2>/dev/null
      fail "Exit asked about the document $1"
    fi
    wait "$pid" || fail "the program ended with an error"
    pid=
  }

  # 1. Untouched, the input method's input on as for a Japanese user: a menu, the palette and
  # back, a click in the text, then Exit.
  start
  if [ "$im" = ibus ]; then waitfor 30 pgrep -x mozc_server || fail "the Mozc converter did not start"; fi
  input_on
  key alt+f
  key Escape
  key Escape
  key F6
  key Escape
  focus_frame
  click_text
  sleep 2.5 # past the pause before a recovery copy
  input_off
  [ "$(recovery_copies)" -eq 0 ] || fail "a recovery copy was written for the untouched letter"
  import -window root "$shots/$im-01-untouched.png"
  exit_without_question "that was opened and left alone"
  file_is letter.txt letter.orig || fail "the untouched letter was written"

  # 2. Replace All and one Ctrl+Z: the original bytes.
  start
  key ctrl+h
  waitfor 10 at_least '^置換$' 1 || fail "the Replace dialog did not appear"
  sleep 0.5
  xdotool type --delay 50 Ito
  key alt+p
  xdotool type --delay 50 Sato
  key alt+a
  sleep 0.5
  import -window root "$shots/$im-02-replaced.png"
  key Escape
  waitfor 10 none_named '^置換$' || fail "the Replace dialog did not close"
  focus_frame
  key ctrl+s
  expect_file letter.txt replaced "Replace All"
  # Back to Japanese input, a click in the text, then one Ctrl+Z.
  input_on
  waitfor 30 pgrep -x mozc_server || fail "the Mozc converter did not start"
  click_text
  key ctrl+z
  key ctrl+s
  expect_file letter.txt letter.orig "Replace All and one Ctrl+Z"

  # Typed at the end through the input method: romaji to kana, Space converts, Return commits;
  # then ~ alone commits a wave dash.
  key ctrl+End
  xdotool type --delay 80 nihongo
  sleep 0.5
  key space
  import -window root "$shots/$im-03-conversion.png"
  key Return
  xdotool type --delay 80 '~'
  sleep 0.5
  key Return
  input_off
  key ctrl+s
  expect_file letter.txt typed2 "typing 日本語〜"
  # Each commit is one step: undo takes back 〜, then 日本語; redo brings both back exactly.
  key ctrl+z
  key ctrl+s
  expect_file letter.txt typed1 "one Ctrl+Z after typing"
  key ctrl+z
  key ctrl+s
  expect_file letter.txt letter.orig "two Ctrl+Z after typing"
  key ctrl+y
  key ctrl+y
  key ctrl+s
  expect_file letter.txt typed2 "two Ctrl+Y"
  # The text as the input method committed it: 日本語 and U+301C, out with LF breaks.
  key ctrl+Home
  key shift+ctrl+End
  key ctrl+c
  want=$({ cat letter.utf8; printf '日本語\xe3\x80\x9c'; } | tr -d '\r' | od -An -tx1)
  waitfor 5 bash -c "[ \"\$(xclip -o -selection clipboard | od -An -tx1)\" = \"$want\" ]" \
    || fail "the document holds $(xclip -o -selection clipboard | od -An -tx1)"
  key ctrl+End

  # Save As, then Exit: no question.
  before=$(windows_of)
  key ctrl+a
  waitfor 10 more_windows_than "$before" || fail "no save dialog for Save As"
  sleep 0.5
  key ctrl+a
  xdotool type --delay 20 copy.txt
  key Return
  expect_file copy.txt typed2 "Save As"
  waitfor 10 bash -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -le $before ]" \
    || fail "the save dialog did not close"
  import -window root "$shots/$im-04-saved-as.png"
  focus_frame
  exit_without_question "just saved with Save As"
  echo "$im: untouched letter unchanged at Exit; Replace All undone in one step; 日本語〜 typed, held as U+301C, saved as 81 60, undone and redone commit by commit; no question after Save As"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool xclip import iconv dbus-launch pgrep ibus-daemon ibus fcitx5 fcitx5-remote
[ -x /usr/lib/ibus-mozc/ibus-engine-mozc ] || { echo "SKIP: ibus-mozc is not installed (tools/deps.sh installs it)"; exit 77; }
ls /usr/lib/*/fcitx5/fcitx5-mozc.so >/dev/null 2>&1 || { echo "SKIP: fcitx5-mozc is not installed (tools/deps.sh installs it)"; exit 77; }
for plugin in ibus fcitx5; do
  ls /usr/lib/*/qt6/plugins/platforminputcontexts/lib${plugin}platforminputcontextplugin.so >/dev/null 2>&1 \
    || { echo "SKIP: Qt's $plugin plugin is missing (tools/deps.sh installs it)"; exit 77; }
done
shots=$(shots_folder "$bin" ime) || exit 1
rc=0
for im in ibus fcitx; do
  # The user may not reach the build or the source tree (a checkout under /root): own copies.
  work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
  # A letter as a Windows program writes it: code page 932, CR LF.
  printf '拝啓　時下ますますご清栄のこととお喜び申し上げます。\r\nDear Ito, ito\r\n' >"$work/letter.utf8"
  iconv -f UTF-8 -t CP932 "$work/letter.utf8" >"$work/letter.txt" || exit 1
  cp "$work/letter.txt" "$work/letter.orig"
  { printf '拝啓　時下ますますご清栄のこととお喜び申し上げます。\r\nDear Sato, Sato\r\n'; } | iconv -f UTF-8 -t CP932 >"$work/replaced"
  { cat "$work/letter.orig"; printf '\x93\xfa\x96\x7b\x8c\xea\r\n'; } >"$work/typed1"
  { cat "$work/letter.orig"; printf '\x93\xfa\x96\x7b\x8c\xea\x81\x60\r\n'; } >"$work/typed2"
  cp "$0" "$work/inside.sh"
  mkdir -p "$work/support" "$work/home/config/fcitx5" "$work/home/cache" "$work/home/data" "$work/home/data-dirs" \
    "$work/runtime" "$work/shots"
  cp "$(dirname "$0")/support/xdo.sh" "$work/support/xdo.sh"
  # fcitx5: the keyboard first, then Mozc, which fcitx5-remote -o switches to.
  printf '[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=mozc\n\n[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[Groups/0/Items/1]\nName=mozc\nLayout=\n\n[GroupOrder]\n0=Default\n' \
    >"$work/home/config/fcitx5/profile"
  chmod 700 "$work/runtime"
  lsan=$(lsan_options_in "$work")
  run_as=()
  if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "SKIP: setpriv is not installed"; rm -rf "$work"; exit 77; }
    chown -R nobody:nogroup "$work"
    chmod 755 "$work"
    run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  "${run_as[@]}" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=xcb QT_IM_MODULE=$im XMODIFIERS=@im=$im LSAN_OPTIONS="$lsan" \
    xvfb-run -a -n "$(x_server_number)" -s "-screen 0 1280x1024x24 -noreset" bash "$work/inside.sh" --inside "$work" "$work/shots" $im || rc=1
  cp "$work"/shots/*.png "$shots/" 2>/dev/null
  rm -rf "$work"
done
[ $rc -eq 0 ] && echo "PASS: under IBus and under fcitx5, each with Mozc; screenshots in $shots"
exit $rc
