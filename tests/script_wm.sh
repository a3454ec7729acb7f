#!/usr/bin/env bash
# The real program under real window managers with title bars and borders (openbox and xfwm4,
# which announce their decoration sizes, and twm, which never does): the layout file holds outer places and sizes, so rounds of start
# and Exit must leave it as it is, the windows' outer rectangles on screen must match it, a window
# dragged by its title bar must be written back where it was dropped, and a layout placing both
# windows off every screen must bring them back onto it. Screenshots go to e2e-shots/<wm>/.
set -u

if [ "${1:-}" = "--inside" ]; then
  work=$2
  shots=$3
  wm=$4
  pid=
  source "$(dirname "${BASH_SOURCE[0]}")/support/xdo.sh"
  root_id=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  # twm announces nothing: running once it has reparented a window of its own, its icon manager
  # or a client; the others say so on the root window.
  wm_running() {
    if [ "$wm" = twm ]; then kill -0 "$wm_pid" 2>/dev/null && sleep 1; return; fi
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
  }
  frame_shown() { [ "$(xdotool search --onlyvisible --name '^Veltrin Korvi$' 2>/dev/null | wc -l)" -ge 1 ]; }
  palette_shown() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge 2 ]; }

  # The window manager's frame around a client window: its ancestor that is a child of the root.
  outermost() {
    local w=$1 parent
    while parent=$(xwininfo -children -id "$w" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p') \
      && [ -n "$parent" ] && [ $((parent)) -ne $((root_id)) ]; do
      w=$parent
    done
    echo "$w"
  }
  framed() { [ $(($(outermost "$1"))) -ne $(($1)) ]; }
  announces() { xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '= '; }
  # "left width height top" of the manager's frame, its X border included: how a window manager
  # that announces no decoration sizes is measured.
  frame_rectangle() {
    local info ax ay w h bw
    info=$(xwininfo -id "$(outermost "$1")")
    ax=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    ay=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    bw=$(sed -n 's/^ *Border width: *//p' <<<"$info")
    # xwininfo's absolute corner is already the border's; its width and height are the inside's.
    echo "$ax $((w + 2 * bw)) $((h + 2 * bw)) $ay"
  }
  # "left width height" of a window's outer rectangle: the client's place and size widened by
  # the decorations the window manager announces, or else its frame's.
  outer_of() {
    local info ax w h l r t b
    if ! announces "$1"; then read -r l w h _ <<<"$(frame_rectangle "$1")"; echo "$l $w $h"; return; fi
    info=$(xwininfo -id "$1")
    ax=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
    echo "$((ax - ${l:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))"
  }
  top_of() {
    local ay t
    if ! announces "$1"; then read -r _ _ _ t <<<"$(frame_rectangle "$1")"; echo "$t"; return; fi
    ay=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
    read -r _ _ t _ < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
    echo $((ay - ${t:-0}))
  }
  decorated() { xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '= [0-9]*, [0-9]*, [1-9]'; }
  # Record N of pset.txt in pixels (96 dots per inch: 15 twips a pixel).
  record_px() {
    sed -n "${1}p" "$work/pset.txt" | tr -d '\r' | awk -F, '{printf "%d %d %d\n", $1/15+($1<0?-0.5:0.5), $2/15+0.5, $3/15+0.5}'
  }
  near() { # "a b c" "x y z": each within one pixel
    local -a a=($1) b=($2)
    for i in 0 1 2; do
      local d=$((a[i] - b[i]))
      [ "${d#-}" -le 1 ] || return 1
    done
  }

  start() {
    (cd "$work" && exec ./veltrin-korvi >>"$work/log" 2>&1) &
    pid=$!
    waitfor 30 frame_shown || fail "the frame did not appear"
    frame=$(xdotool search --onlyvisible --name '^Veltrin Korvi$' | head -n 1)
    waitfor 10 palette_shown || fail "the phrase palette did not appear"
    palette=$(xdotool search --onlyvisible --pid "$pid" | grep -vx "$frame" | head -n 1)
    if [ "$wm" = twm ]; then
      waitfor 10 framed "$frame" || fail "twm put no frame around the frame window"
    else
      waitfor 10 decorated "$frame" || fail "the window manager put no decorations on the frame"
    fi
    # The decorations arrive after mapping; the program places the windows again then.
    sleep 0.4
  }
  exit_program() {
    xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus "$frame"
    sleep 0.3
    xdotool key --delay 150 alt+f x
    waitfor 20 ended || fail "the program did not end after File > Exit"
    wait "$pid" || fail "the program ended with an error"
  }
  both_match() {
    near "$(outer_of "$frame")" "$(record_px 1)" && near "$(outer_of "$palette")" "$(record_px 2)"
  }
  matches_file() { # what
    local f p
    waitfor 3 both_match
    f=$(outer_of "$frame")
    p=$(outer_of "$palette")
    near "$f" "$(record_px 1)" || fail "$1: the frame is at $f on screen, the file says $(record_px 1)"
    near "$p" "$(record_px 2)" || fail "$1: the palette is at $p on screen, the file says $(record_px 2)"
  }

  # The window manager finds its themes in the system's data folders; the editor keeps its own.
  sysdata=(env XDG_DATA_DIRS="${KORVI_SYSTEM_DATA_DIRS:-/usr/local/share:/usr/share}")
  case $wm in
    openbox) "${sysdata[@]}" openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
    # xfwm4 keeps its settings behind a session bus.
    xfwm4) "${sysdata[@]}" dbus-run-session -- xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 & ;;
    metacity) "${sysdata[@]}" dbus-run-session -- metacity --replace >"$work/wm.log" 2>&1 & ;;
    # twm's own settings would hold the whole server while a window is moved, and xdotool with it.
    twm)
      { printf '%s\n' NoGrabServer OpaqueMove; cat /etc/X11/twm/system.twmrc 2>/dev/null; } >"$work/twmrc"
      "${sysdata[@]}" twm -f "$work/twmrc" >"$work/wm.log" 2>&1 &
      ;;
  esac
  wm_pid=$!
  wm_up() { wm_running || ! kill -0 "$wm_pid" 2>/dev/null; }
  waitfor 20 wm_up
  wm_running || { echo "SKIP: $wm did not start: $(head -3 "$work/wm.log")"; exit 77; }

  # Four rounds of start and Exit with nothing moved: after the first rounding the file stays.
  start
  import -window root "$shots/01-started.png"
  matches_file "round 1"
  exit_program
  cp "$work/pset.txt" "$work/pset.round1"
  for round in 2 3 4; do
    start
    matches_file "round $round"
    exit_program
    cmp -s "$work/pset.txt" "$work/pset.round1" \
      || fail "round $round changed pset.txt from $(tr '\r\n' '  ' <"$work/pset.round1") to $(tr '\r\n' '  ' <"$work/pset.txt")"
  done
  for n in 1 2; do
    near "$(sed -n "${n}p" "$work/pset.round1" | tr -d '\r' | tr , ' ' | awk '{print int($1/15), int($2/15), int($3/15)}')" \
         "$(sed -n "${n}p" "$work/pset.start" | tr -d '\r' | tr , ' ' | awk '{print int($1/15), int($2/15), int($3/15)}')" \
      || fail "the first round moved record $n from $(sed -n "${n}p" "$work/pset.start") to $(sed -n "${n}p" "$work/pset.round1")"
  done

  # The frame dragged by its title bar 40 pixels right and 30 down: written back where dropped.
  start
  matches_file "before the drag"
  read -r fl fw fh <<<"$(outer_of "$frame")"
  ftop=$(top_of "$frame")
  xdotool mousemove $((fl + fw / 2)) $((ftop + 8)) mousedown 1
  sleep 0.2
  for step in 1 2 3 4; do xdotool mousemove $((fl + fw / 2 + step * 10)) $((ftop + 8 + step * 8 - step / 2)); sleep 0.1; done
  xdotool mouseup 1
  sleep 0.5
  read -r ml _ _ <<<"$(outer_of "$frame")"
  [ $((ml - fl)) -eq 40 ] || fail "the drag moved the frame by $((ml - fl)) pixels, not 40"
  import -window root "$shots/02-frame-moved.png"
  exit_program
  near "$(record_px 1)" "$((fl + 40)) $fw $fh" || fail "the moved frame was written as $(record_px 1), it stood at $((fl + 40)) $fw $fh"
  cmp -s <(sed -n 2p "$work/pset.txt") <(sed -n 2p "$work/pset.round1") || fail "the palette's record changed though it was not moved"

  # Both windows placed off every screen, as after unplugging a monitor: they come back onto
  # the screen at their sizes.
  printf -- '-30000,9000,7000\r\n30000,2000,6000\r\n' >"$work/pset.txt"
  start
  sleep 1
  import -window root "$shots/03-brought-back.png"
  read -r sw sh < <(xdotool getdisplaygeometry)
  read -r fl fw fh <<<"$(outer_of "$frame")"
  read -r pl pw ph <<<"$(outer_of "$palette")"
  near "$fw $fh 0" "600 467 0" || fail "the frame brought back is ${fw}x$fh, not 600x467"
  near "$pw $ph 0" "133 400 0" || fail "the palette brought back is ${pw}x$ph, not 133x400"
  [ "$fl" -ge 0 ] && [ $((fl + fw)) -le "$sw" ] || fail "the frame stands at $fl, off the ${sw}-pixel screen"
  [ "$pl" -ge 0 ] && [ $((pl + pw)) -le "$sw" ] || fail "the palette stands at $pl, off the ${sw}-pixel screen"
  # Three documents cascaded from the Window menu, for the screenshot.
  xdotool windowactivate --sync "$frame" 2>/dev/null
  xdotool key --delay 200 ctrl+n ctrl+n alt+w Return
  sleep 0.5
  import -window root "$shots/04-cascade.png"
  exit_program
  echo "PASS ($wm): 4 rounds kept pset.txt, the outer rectangles match it, a dragged frame was written back, off-screen windows came back; screenshots in $shots"
  exit 0
fi

bin=${1:?program}
src=${2:?source folder}
source "$(dirname "$0")/support/outside.sh"
require xvfb-run xdotool xwininfo xprop import openbox
status=0
# The sanitizer build runs the placement code under openbox alone: the other managers change
# the geometry, not the code paths. KORVI_WMS narrows the list by hand.
wms="openbox xfwm4 twm metacity"
grep -q '^KORVI_SANITIZE:BOOL=ON' "$(dirname "$bin")/../CMakeCache.txt" 2>/dev/null && wms=openbox
for wm in ${KORVI_WMS:-$wms}; do
  command -v "$wm" >/dev/null || { [ "$wm" = openbox ] || echo "($wm is not installed: not tried)"; continue; }
  if [ "$wm" = xfwm4 ] || [ "$wm" = metacity ] && ! command -v dbus-run-session >/dev/null; then echo "($wm needs dbus-run-session: not tried)"; continue; fi
  shots=$(shots_folder "$bin" "wm-$wm") || exit 1
  work=$(program_folder "$bin" "$src" '100,9000,7000\r\n9500,2000,6000\r\n') || exit 1
  cp "$work/pset.txt" "$work/pset.start"
  own_folders "$work" || exit 1
  QT_FONT_DPI=96 run_in_x bash "$0" --inside "$work" "$shots" "$wm"
  rc=$?
  rm -rf "$work"
  if [ "$rc" -eq 77 ] && [ "$wm" != openbox ]; then continue; fi
  [ "$rc" -eq 0 ] || status=$rc
done
exit $status
