#!/usr/bin/env bash
# The program as a packager and a user meet it: installed with `cmake --install` into a
# temporary prefix that the user cannot write, then run as an unprivileged user on a real X
# server with a fresh configuration folder. The first start shows the shipped phrases, Exit
# keeps the layout per user without a message box, and a restart takes it up. A file named on
# the command line opens, a 65001-byte one gives the too-large message. The desktop entry and
# the AppStream file pass their validators; in the plain build the .deb is built, its listing
# checked and its extracted program run.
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

  # A file over 65000 bytes gives the message, then 無題 as always.
  head -c 65001 /dev/zero | tr '\0' 'x' >"$work/big.txt"
  (cd "$work" && exec "$prog" "$work/big.txt" >>"$work/log" 2>&1) &
  pid=$!
  waitfor 30 named '^Veltrin$' || fail "no message box for a 65001-byte file"
  sleep 0.3
  xdotool key Return
  waitfor 10 bash -c "! xdotool search --onlyvisible --name '^Veltrin\$'" || fail "the message box did not close"
  frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
  exit_program

  # The program from the .deb finds the defaults beside it.
  if [ -n "${4:-}" ]; then
    rm -rf "$user"
    start "$4"
    cmp -s "$user/settei.txt" "$(dirname "$4")/../share/veltrin-korvi/settei.txt" \
      || fail "the program from the .deb did not seed its shipped phrases"
    exit_program
  fi
  echo "PASS: installed program ran as $(id -un): shipped phrases, per-user layout kept and restored, command-line files"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
build=$(cd "$(dirname "$bin")/.." && pwd)
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool xclip desktop-file-validate appstreamcli iconv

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
  fields=$(dpkg-deb -f "$deb" Package Version Maintainer Depends Recommends)
  for want in 'Package: veltrin-korvi' 'Depends: .*libqt6widgets6' 'Depends: .*libcups2' 'Recommends: .*fonts-ipafont-gothic' 'Maintainer: .+ <.+>'; do
    grep -qE "^$want" <<<"$fields" || fail "the .deb's control lacks \"$want\": $fields"
  done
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
"${run_as[@]}" env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/runtime" \
  XDG_DATA_DIRS="$work/nothing" QT_QPA_PLATFORM=xcb LSAN_OPTIONS="$lsan" \
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$work/inside.sh" --inside "$work" "$prefix/bin/veltrin-korvi" "$debprog"
rc=$?
chmod -R u+w "$work" 2>/dev/null
exit $rc
