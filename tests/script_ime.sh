#!/usr/bin/env bash
# Japanese typed the way Linux users type it: through IBus with the Mozc engine, preedit first,
# then a commit, into a document opened from the command line. 日本語 and 〜 (which Mozc commits
# as U+301C WAVE DASH) are saved with Ctrl+S as Windows writes them, with no message; the copy
# on the clipboard shows the text really held U+301C. Undo takes each commit back in
# turn, and redo restores them.
# Mozc will not run as root and IBus serves only its own user, so the whole X session runs as
# an unprivileged user when the test is started as root.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  shots=$3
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
  on_failure() { sed 's/^/  ibus: /' "$work/ibus.log" 2>/dev/null | tail -20; }
  source "$work/support/xdo.sh"
  at_least() { [ "$(count_named "$1")" -ge "$2" ]; }
  engine_is() { [ "$(ibus engine 2>/dev/null)" = "$1" ]; }
  file_is() { [ "$(od -An -tx1 "$work/memo.txt" | tr -s ' \n' ' ')" = " $1 " ]; }

  export KORVI_IME_TAG=$work
  eval "$(dbus-launch --sh-syntax)" || fail "no session bus"
  ibus-daemon --panel disable --emoji-extension disable --replace >"$work/ibus.log" 2>&1 &
  daemon=$!
  waitfor 30 bash -c "ibus list-engine | grep -q mozc-jp" || fail "IBus does not list the Mozc engine"

  (exec ./veltrin-korvi memo.txt >>"$work/log" 2>&1) &
  pid=$!
  waitfor 30 at_least '^Veltrin Korvi$' 1 || fail "the frame did not appear"
  sleep 1
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  focus_frame
  # The command says it failed even when it worked: ask which engine is on.
  ibus engine mozc-jp >/dev/null 2>&1
  waitfor 10 engine_is mozc-jp || fail "IBus did not switch to Mozc: $(ibus engine 2>&1)"
  waitfor 30 pgrep -x mozc_server || fail "the Mozc converter did not start"
  focus_frame
  key Zenkaku_Hankaku
  # Romaji to kana, space converts, Return commits; then ~ alone commits a wave dash.
  xdotool type --delay 80 nihongo
  sleep 0.5
  key space
  import -window root "$shots/01-conversion.png"
  key Return
  xdotool type --delay 80 '~'
  sleep 0.5
  key Return
  key Zenkaku_Hankaku

  # The text as the input method committed it: U+65E5 U+672C U+8A9E U+301C, out with LF breaks.
  key ctrl+Home
  key shift+ctrl+End
  key ctrl+c
  want=$(printf '日本語\xe3\x80\x9c' | od -An -tx1)
  waitfor 5 bash -c "[ \"\$(xclip -o -selection clipboard | od -An -tx1)\" = \"$want\" ]" \
    || fail "the document holds $(xclip -o -selection clipboard | od -An -tx1)"

  # Saved as Windows writes it, no question and no message: 日本語〜 in code page 932, CR LF.
  before=$(windows_of)
  key ctrl+s
  waitfor 10 file_is "93 fa 96 7b 8c ea 81 60 0d 0a" || fail "memo.txt holds $(od -An -tx1 "$work/memo.txt")"
  [ "$(windows_of)" -eq "$before" ] || fail "Save showed a window"
  import -window root "$shots/02-saved.png"
  # Each commit is one step: undo takes back 〜, then 日本語; redo brings both back exactly.
  for want in "93 fa 96 7b 8c ea 0d 0a" "0d 0a"; do
    key ctrl+z
    key ctrl+s
    waitfor 10 file_is "$want" || fail "after undo memo.txt holds $(od -An -tx1 "$work/memo.txt"), not $want"
  done
  key ctrl+y
  key ctrl+y
  key ctrl+s
  waitfor 10 file_is "93 fa 96 7b 8c ea 81 60 0d 0a" || fail "after redo memo.txt holds $(od -An -tx1 "$work/memo.txt")"

  key alt+f x
  waitfor 20 ended || fail "the program did not end"
  wait "$pid" || fail "the program ended with an error"
  pid=
  echo "PASS: 日本語〜 typed through IBus and Mozc, held as U+301C, saved as 81 60 with no message, undone and redone commit by commit"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool xclip import ibus-daemon ibus dbus-launch pgrep
[ -x /usr/lib/ibus-mozc/ibus-engine-mozc ] || { echo "SKIP: ibus-mozc is not installed (tools/deps.sh installs it)"; exit 77; }
[ -f /usr/lib/x86_64-linux-gnu/qt6/plugins/platforminputcontexts/libibusplatforminputcontextplugin.so ] \
  || ls /usr/lib/*/qt6/plugins/platforminputcontexts/libibusplatforminputcontextplugin.so >/dev/null 2>&1 \
  || { echo "SKIP: Qt's IBus plugin is missing"; exit 77; }
shots=$(shots_folder "$bin" ime) || exit 1
# The user may not reach the build or the source tree (a checkout under /root): own copies.
work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
trap 'rm -rf "$work"' EXIT
: >"$work/memo.txt"
cp "$0" "$work/inside.sh"
mkdir -p "$work/support" "$work/home/config" "$work/home/cache" "$work/home/data" "$work/runtime" "$work/shots"
cp "$(dirname "$0")/support/xdo.sh" "$work/support/xdo.sh"
chmod 700 "$work/runtime"
lsan=$(lsan_options_in "$work")
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: setpriv is not installed"; exit 77; }
  chown -R nobody:nogroup "$work"
  chmod 755 "$work"
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
"${run_as[@]}" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
  XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus XMODIFIERS=@im=ibus LSAN_OPTIONS="$lsan" \
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$work/inside.sh" --inside "$work" "$work/shots"
rc=$?
cp "$work"/shots/*.png "$shots/" 2>/dev/null
exit $rc
