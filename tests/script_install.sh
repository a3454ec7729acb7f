#!/usr/bin/env bash
# The program as a packager and a user meet it: installed with `cmake --install` into a
# temporary prefix that the user cannot write, then run as an unprivileged user on a real X
# server with a fresh configuration folder. The first start shows the shipped phrases, Exit
# keeps the layout per user without a message box, and a restart takes it up. A file named on
# the command line opens, a 65001-byte one too, whole. The desktop entry and
# the AppStream file pass their validators; in the plain build the .deb is built, its listing
# checked, lintian run on it and its extracted program run.
#
# Then the first minutes of a new user: a first memo saved under a bare name lands in the home
# or documents folder; Escape at the recovery question keeps the copy for the next start; a file
# named at two starts is listed once; "--" ends the options, and an unknown option gives a
# message and status 2 without a display; a second start hands its file to the running editor
# and ends, also when a killed editor left its socket behind.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  prog=$3
  pid=
  source "$(dirname "${BASH_SOURCE[0]}")/support/xdo.sh"
  at_least() { [ "$(windows_of)" -ge "$1" ]; }
  named() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
  start() { # program, arguments...
    local program=$1; shift
    (cd "$work" && exec "$program" "$@" >>"$work/log" 2>&1) &
    pid=$!
    waitfor 30 named '^Veltrin Korvi$' || fail "the frame of $program did not appear"
    frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
    waitfor 10 at_least 2 || fail "the phrase palette did not appear"
    sleep 0.5
  }
  # Exit from the active document's File menu; no message box may hold the program up.
  exit_program() {
    xdotool windowfocus "$frame" 2>/dev/null; sleep 0.3
    xdotool key --delay 120 alt+f x
    if ! waitfor 15 ended; then
      named '^Veltrin$' && fail "a message box came up at Exit"
      fail "the program did not end at Exit"
    fi
    wait "$pid" || fail "the program ended with an error"
    pid=
  }
  user=$XDG_CONFIG_HOME/Veltrin
  shared=$(dirname "$prog")/../share/veltrin-korvi

  # First start: the per-user phrases are the shipped ones, and the palette shows them.
  start "$prog"
  cmp -s "$user/settei.txt" "$shared/settei.txt" || fail "the per-user settei.txt is not the shipped one"
  palette=$(xdotool search --onlyvisible --pid "$pid" | grep -vx "$frame" | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$palette")"
  xdotool mousemove $((X + 30)) $((Y + 12)) click 1
  sleep 0.4
  expected=$(head -n 1 "$shared/settei.txt" | tr -d '\r\n' | iconv -f CP932 -t UTF-8)
  got=$(xclip -o -selection clipboard 2>/dev/null)
  [ "$got" = "$expected" ] || fail "the first phrase of the palette is \"$got\", not the shipped \"$expected\""

  # Exit keeps a moved frame in the per-user pset.txt; the program's folder stays as it was.
  xdotool windowmove "$frame" 150 40 windowsize "$frame" 700 500
  sleep 0.5
  exit_program
  [ -f "$user/pset.txt" ] || fail "Exit wrote no per-user pset.txt"
  head -n 1 "$user/pset.txt" | grep -q $'^2250,10500,7500\r$' \
    || fail "the per-user pset.txt does not hold the moved frame: $(od -c "$user/pset.txt" | head -3)"
  [ -e "$(dirname "$prog")/pset.txt" ] && fail "a pset.txt was written next to the installed program"

  # A restart takes the kept place up.
  start "$prog"
  eval "$(xdotool getwindowgeometry --shell "$frame")"
  [ "$X" -eq 150 ] && [ "$WIDTH" -eq 700 ] || fail "the restarted frame stands at x $X, width $WIDTH, not 150, 700"
  exit_program

  # A file named on the command line opens in the active document: typing and Ctrl+S write to it.
  printf '\x82\xa0\r\n' >"$work/memo.txt" # あ in code page 932
  start "$prog" "$work/memo.txt"
  xdotool windowfocus "$frame" 2>/dev/null; sleep 0.3
  xdotool type --delay 50 x
  xdotool key --delay 120 ctrl+s
  sleep 0.5
  printf 'x\x82\xa0\r\n' | cmp -s - "$work/memo.txt" || fail "memo.txt named on the command line did not open: $(od -c "$work/memo.txt")"
  exit_program

  # A file over the Open command's 65000 bytes, named on the command line as a file manager
  # names it, opens whole with no message: a letter typed at its end is saved after all of it.
  head -c 65001 /dev/zero | tr '\0' 'x' >"$work/big.txt"
  start "$prog" "$work/big.txt"
  named '^Veltrin$' && fail "a message box came up for a 65001-byte file named on the command line"
  xdotool windowfocus "$frame" 2>/dev/null; sleep 0.3
  xdotool key --delay 120 ctrl+End
  xdotool type --delay 50 y
  xdotool key --delay 120 ctrl+s
  sleep 0.5
  { head -c 65001 /dev/zero | tr '\0' 'x'; printf 'y\r\n'; } | cmp -s - "$work/big.txt" \
    || fail "the 65001-byte file did not open whole: $(wc -c <"$work/big.txt") bytes, ending $(tail -c 8 "$work/big.txt" | od -An -c)"
  exit_program

  # The first memo of a new user, saved under a bare name, lands in the home folder (there is no
  # documents folder yet), then in the documents folder once there is one: never next to the
  # program, where the user cannot write.
  # Ctrl+S on a document that has no name yet; the name typed into the save dialog once it has the keys.
  save_as_new() { # name
    local before dialog
    before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort)
    key ctrl+s
    new_window() { comm -13 <(echo "$before") <(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort) | grep -q .; }
    waitfor 10 new_window || fail "no save dialog for Ctrl+S"
    dialog=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort) | head -n 1)
    sleep 0.5
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    sleep 0.3
    xdotool type --delay 30 "$1"
    key Return
  }
  save_new_memo() { # text, bare name
    start "$prog"
    focus_frame
    xdotool type --delay 40 "$1"
    save_as_new "$2"
    sleep 0.5
    named '^Veltrin$' && fail "a message box came up when saving $2: $(cat "$work/log")"
  }
  where_is() { find "$work" -name "$1" 2>/dev/null; }
  save_new_memo "first memo" memo1.txt
  waitfor 20 test -s "$HOME/memo1.txt" || fail "the first memo is not in the home folder but in \"$(where_is memo1.txt)\""
  printf 'first memo\r\n' | cmp -s - "$HOME/memo1.txt" || fail "the first memo holds $(od -c "$HOME/memo1.txt")"
  exit_program
  mkdir "$HOME/Documents"
  save_new_memo "second memo" memo2.txt
  waitfor 20 test -s "$HOME/Documents/memo2.txt" || fail "the second memo is not in ~/Documents but in \"$(where_is memo2.txt)\""
  exit_program
  [ -e "$(dirname "$prog")/memo1.txt" ] || [ -e "$(dirname "$prog")/memo2.txt" ] && fail "a memo was saved next to the program"

  # Escape at the recovery question keeps the copies: a normal exit, then a start that asks again
  # and brings the text back.
  copies() { find "$HOME/.local/share/Veltrin/recovery" -name '*.recovery' 2>/dev/null; }
  have_copy() { [ -n "$(copies)" ]; }
  questions() { [ "$(count_named '^Veltrin Korvi$')" -ge 2 ]; }
  one_frame() { [ "$(count_named '^Veltrin Korvi$')" -eq 1 ]; }
  start_with_question() {
    (cd "$work" && exec "$prog" >>"$work/log" 2>&1) &
    pid=$!
    waitfor 30 questions || fail "no recovery question at start ($(count_named '^Veltrin Korvi$') windows named Veltrin Korvi)"
    sleep 0.5
  }
  start "$prog"
  focus_frame
  xdotool type --delay 40 "keep me"
  waitfor 15 have_copy || fail "no recovery copy of the typed text"
  kill -9 "$pid"; wait "$pid" 2>/dev/null; pid=
  start_with_question
  key Escape
  waitfor 10 one_frame || fail "Escape did not close the recovery question"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  have_copy || fail "Escape at the recovery question threw the copy away"
  exit_program
  have_copy || fail "a normal exit after Escape threw the copy away"
  start_with_question
  key y
  waitfor 10 one_frame || fail "Yes did not close the recovery question"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  focus_frame
  save_as_new "$work/back.txt"
  waitfor 20 test -s "$work/back.txt" || fail "the recovered document was not saved"
  printf 'keep me\r\n' | cmp -s - "$work/back.txt" || fail "the recovered text is $(od -c "$work/back.txt")"
  exit_program
  have_copy && fail "copies are left after the recovered text was saved: $(copies)"

  # A file named at start that is listed already stays listed once.
  printf 'r\r\n' >"$work/listed.txt"
  for _ in 1 2; do
    start "$prog" "$work/listed.txt"
    exit_program
  done
  entries=$(grep -c "^RecentFile[0-9]*=$work/listed.txt\$" "$XDG_CONFIG_HOME/Veltrin/Veltrin.conf")
  [ "$entries" -eq 1 ] || fail "two starts with listed.txt left $entries recent entries: $(cat "$XDG_CONFIG_HOME/Veltrin/Veltrin.conf")"

  # After "--" a name that looks like one of the toolkit's options is a file.
  printf 'rev\r\n' >"$work/-reverse"
  start "$prog" -- -reverse
  focus_frame
  xdotool type --delay 50 x
  key ctrl+s
  printf 'xrev\r\n' | cmp -s - "$work/-reverse" || fail "the file -reverse did not open: $(od -c "$work/-reverse")"
  exit_program

  # An unknown option without a display: a message and status 2, no crash.
  out=$(env -u DISPLAY "$prog" --bogus 2>&1); rc=$?
  [ "$rc" -eq 2 ] || fail "--bogus without a display ended with status $rc: $out"
  grep -q -- '--bogus' <<<"$out" && grep -q -- ' -- ' <<<"$out" || fail "--bogus gave no clear message: $out"
  out=$(env -u DISPLAY "$prog" -bogus 2>&1); rc=$?
  [ "$rc" -eq 2 ] && grep -q -- '-bogus' <<<"$out" || fail "-bogus gave status $rc: $out"
  out=$(env -u DISPLAY "$prog" --help 2>&1)
  grep -q 'Usage' <<<"$out" && fail "--help is not all Japanese: $out"
  grep -q '使い方' <<<"$out" || fail "--help says: $out"

  # A second start with a file ends at once with status 0; the file opens in the first frame.
  printf 'two\r\n' >"$work/second.txt"
  start "$prog"
  first=$pid
  (cd "$work" && timeout 20 "$prog" second.txt >>"$work/log" 2>&1); rc=$?
  [ "$rc" -eq 0 ] || fail "the second start ended with status $rc"
  kill -0 "$first" 2>/dev/null || fail "the first editor is gone"
  sleep 0.5
  [ "$(count_named '^Veltrin Korvi$')" -eq 1 ] || fail "$(count_named '^Veltrin Korvi$') frames on screen after a second start"
  focus_frame
  xdotool type --delay 50 x
  key ctrl+s
  printf 'xtwo\r\n' | cmp -s - "$work/second.txt" || fail "second.txt did not open in the first frame: $(od -c "$work/second.txt")"
  exit_program

  # An editor killed leaves its socket behind; the next start is not stopped by it, and takes the
  # files of a later start itself.
  socket="$XDG_RUNTIME_DIR/veltrin-korvi/x11-${DISPLAY%.*}.socket"
  [ "$(stat -c %a "$XDG_RUNTIME_DIR/veltrin-korvi")" = 700 ] || fail "the socket folder is open to others: $(stat -c %a "$XDG_RUNTIME_DIR/veltrin-korvi")"
  start "$prog"
  [ -S "$socket" ] || fail "no socket at $socket: $(ls -la "$XDG_RUNTIME_DIR/veltrin-korvi")"
  kill -9 "$pid"; wait "$pid" 2>/dev/null; pid=
  [ -S "$socket" ] || fail "the killed editor left no socket to test with"
  start "$prog"
  printf 'three\r\n' >"$work/third.txt"
  (cd "$work" && timeout 20 "$prog" third.txt >>"$work/log" 2>&1) || fail "a start after the stale socket did not hand over"
  [ "$(count_named '^Veltrin Korvi$')" -eq 1 ] || fail "two frames after the stale socket"
  focus_frame
  xdotool type --delay 50 x
  key ctrl+s
  printf 'xthree\r\n' | cmp -s - "$work/third.txt" || fail "third.txt did not open: $(od -c "$work/third.txt")"
  exit_program

  # The program from the .deb finds the defaults beside it.
  if [ -n "${4:-}" ]; then
    rm -rf "$user"
    start "$4"
    cmp -s "$user/settei.txt" "$(dirname "$4")/../share/veltrin-korvi/settei.txt" \
      || fail "the program from the .deb did not seed its shipped phrases"
    exit_program
  fi
  echo "PASS: installed program ran as $(id -un): shipped phrases, per-user layout kept and restored, command-line files," \
    "first memo saved at home, recovery question kept by Escape, one recent entry, -- and unknown options, second start"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
build=$(cd "$(dirname "$bin")/.." && pwd)
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool xclip desktop-file-validate appstreamcli iconv lintian timeout

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Help and version answer on a terminal without a display.
version=$(env -u DISPLAY QT_QPA_PLATFORM= "$bin" --version 2>&1) || fail "--version failed: $version"
[[ "$version" == veltrin-korvi\ * ]] || fail "--version printed \"$version\""
env -u DISPLAY QT_QPA_PLATFORM= "$bin" --help 2>&1 | grep -q -- '--version' || fail "--help did not list the options"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
for f in bin/veltrin-korvi share/veltrin-korvi/pset.txt share/veltrin-korvi/settei.txt \
         share/applications/org.veltrin.Korvi.desktop share/metainfo/org.veltrin.Korvi.metainfo.xml \
         share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/veltrin-korvi.png; do
  [ -f "$prefix/$f" ] || fail "cmake --install did not install $f"
done
desktop-file-validate "$prefix/share/applications/org.veltrin.Korvi.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.veltrin.Korvi.metainfo.xml" || fail "appstreamcli validate"

# The .deb adds nothing in the sanitizer build: built only in the plain one.
debprog=
if ! grep -q '^KORVI_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null || { echo "SKIP: dpkg-dev is not installed"; exit 77; }
  (cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
  deb=$(ls "$work"/pkg/veltrin-korvi_*_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || fail "cpack made no veltrin-korvi .deb"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' | sort >"$work/listing"
  for f in usr/bin/veltrin-korvi usr/share/veltrin-korvi/pset.txt usr/share/veltrin-korvi/settei.txt \
           usr/share/applications/org.veltrin.Korvi.desktop usr/share/metainfo/org.veltrin.Korvi.metainfo.xml \
           usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/veltrin-korvi.png; do
    grep -qx "$f" "$work/listing" || fail "the .deb lacks $f: $(cat "$work/listing")"
  done
  fields=$(dpkg-deb -f "$deb" Package Version Maintainer Depends Recommends Suggests)
  for want in 'Package: veltrin-korvi' 'Depends: .*libqt6widgets6' 'Depends: .*libcups2' 'Recommends: .*fonts-ipafont-gothic' 'Maintainer: Veltrin Korvi maintainers <maintainers@veltrin-korvi\.invalid>$' \
              'Suggests: .*qt6-wayland'; do
    grep -qE "^$want" <<<"$fields" || fail "the .deb's control lacks \"$want\": $fields"
  done
  # qt6-wayland only for a Wayland session without X: on X11 it would pull in packages never used.
  grep -qE '^Recommends: .*qt6-wayland' <<<"$fields" && fail "the .deb recommends qt6-wayland: $fields"
  for f in usr/share/doc/veltrin-korvi/copyright usr/share/doc/veltrin-korvi/changelog.gz \
           usr/share/man/man1/veltrin-korvi.1.gz; do
    grep -qx "$f" "$work/listing" || fail "the .deb lacks $f"
  done
  # The licence: MIT, by Debian's name Expat, with its whole text, as in LICENSE.
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/veltrin-korvi/copyright >"$work/copyright"
  grep -qx 'License: Expat' "$work/copyright" || fail "the copyright file names no Expat licence: $(cat "$work/copyright")"
  grep -qx 'Copyright: 2026 Veltrin Korvi developers' "$work/copyright" || fail "the copyright file names other holders"
  diff <(sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE") \
       <(sed -n '/^License: Expat$/,$p' "$work/copyright" | sed -n '/^ Permission/,$p' | sed 's/^ //; s/^\.$//') >/dev/null \
    || fail "the copyright file's licence text is not LICENSE's"
  # Debian's own checker, beside the X session below: it takes a while.
  lintian_log=$work/lintian.log
  lintian --fail-on error,warning --display-level ">=warning" "$deb" >"$lintian_log" 2>&1 &
  lintian_pid=$!
  dpkg-deb -x "$deb" "$work/deb"
  debprog=$work/deb/usr/bin/veltrin-korvi
fi

# Everything below runs as a user who cannot write the installed program's folder. The program
# starts several times: -noreset keeps the X server from resetting each time the last client
# goes, which refuses a client that connects just then.
mkdir -p "$work/home/config" "$work/runtime"
chmod 700 "$work/runtime"
chmod 755 "$work"
# The user may not reach the source tree (a checkout under /root): it gets its own copies.
cp "$0" "$work/inside.sh"
mkdir -p "$work/support"
cp "$(dirname "$0")/support/xdo.sh" "$work/support/xdo.sh"
lsan=$(lsan_options_in "$work")
chmod 644 "$work/inside.sh" "$work/support/xdo.sh"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: setpriv is not installed"; exit 77; }
  chown -R nobody:nogroup "$work/home" "$work/runtime"
  chmod 777 "$work"
  chmod -R a+rX "$prefix" "$work/deb" 2>/dev/null
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  chmod -R a-w "$prefix" "$work/deb" 2>/dev/null
fi
# The data folder (recovery copies) is the private home's own, not the one of whoever runs the test.
"${run_as[@]}" env -u XDG_DATA_HOME HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/runtime" \
  XDG_DATA_DIRS="$work/nothing" QT_QPA_PLATFORM=xcb LSAN_OPTIONS="$lsan" \
  xvfb-run -a -n "$(x_server_number)" -s "-screen 0 1280x1024x24 -noreset" bash "$work/inside.sh" --inside "$work" "$prefix/bin/veltrin-korvi" "$debprog"
rc=$?
chmod -R u+w "$work" 2>/dev/null
if [ -n "${lintian_pid:-}" ]; then
  if wait "$lintian_pid"; then
    echo "lintian: no errors or warnings on $(basename "$deb")"
  else
    sed 's/^/  lintian: /' "$lintian_log"
    echo "FAIL: lintian reports errors or warnings on the .deb"
    rc=1
  fi
fi
exit $rc
