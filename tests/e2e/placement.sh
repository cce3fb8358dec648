#!/usr/bin/env bash
# Placement under a real window manager (openbox in Xvfb): the main window's outer frame is
# centred on the desktop by its outer size, and the About box's frame on the work area, which
# screen margins make smaller than the desktop here. Geometry is read back from the X server.
# Usage: placement.sh <path to tarvolin>
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
x_session_test_setup
# Margins shrink the work area that openbox announces, so that it differs from the desktop.
x_session_openbox_extra='<margins><top>64</top><left>100</left><right>0</right><bottom>30</bottom></margins>'
x_session_start "$work" --wm || fail "no X server with a window manager"

# The outer frame of a client window, "left top width height": the client's place widened by
# the frame extents that the window manager announces on it. Fails while it has none.
frame_of() {
  local info extents left right top bottom x y w h
  info=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  w=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  h=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  IFS=, read -r left right top bottom <<<"$extents"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Waits until a window's frame stays put, then prints it.
settled_frame_of() {
  local last= now
  for _ in $(seq 1 40); do
    now=$(frame_of "$1" || true)
    [ -n "$now" ] && [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last=$now
    sleep 0.25
  done
  return 1
}

# Centred by the outer size: left + width / 2 - outer width / 2, never left of or above the area.
check_centred() {
  local name=$1 area_x=$2 area_y=$3 area_w=$4 area_h=$5 frame=$6 fx fy fw fh want_x want_y
  read -r fx fy fw fh <<<"$frame"
  want_x=$((area_x + area_w / 2 - fw / 2)); [ "$want_x" -lt "$area_x" ] && want_x=$area_x
  want_y=$((area_y + area_h / 2 - fh / 2)); [ "$want_y" -lt "$area_y" ] && want_y=$area_y
  [ "$fx $fy" = "$want_x $want_y" ] \
    || fail "$name: outer frame ${fw}x${fh} at $fx,$fy; centred it stands at $want_x,$want_y"
  echo "$name: outer frame ${fw}x${fh} at $fx,$fy, centred"
}

x_session_launch "$program"
main=$window
main_frame=$(settled_frame_of "$main") || fail "the main window got no frame from the window manager"
read -r _ _ main_w main_h <<<"$main_frame"
# A frame that adds nothing would not tell the outer size from the client size.
[ "$main_w $main_h" != "576 318" ] || fail "the window manager drew no frame around the main window"
read -r desk_w desk_h < <(xwininfo -root | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }')
check_centred "main window" 0 0 "$desk_w" "$desk_h" "$main_frame"

# The About button, in the button bar along the bottom edge.
xdotool mousemove --window "$main" 445 297 click 1
about=$(timeout 20 xdotool search --sync --onlyvisible --name '^About$' | head -n1) \
  || fail "the About box did not appear"
about_frame=$(settled_frame_of "$about") || fail "the About box got no frame from the window manager"
IFS=, read -r wa_x wa_y wa_w wa_h < <(xprop -root _NET_WORKAREA | sed -n 's/.* = //p' | tr -d ' ' | cut -d, -f1-4)
[ "$wa_x $wa_y $wa_w $wa_h" != "0 0 $desk_w $desk_h" ] || fail "the work area is the whole desktop: the margins took no effect"
check_centred "About box" "$wa_x" "$wa_y" "$wa_w" "$wa_h" "$about_frame"

# Placement is for the first showing only: moved by the user, closed with OK and shown
# again, the box comes back where it was left.
read -r ax ay _ _ <<<"$about_frame"
xdotool windowmove "$about" $((ax - 120)) $((ay + 50))
moved=$(settled_frame_of "$about") || fail "the About box lost its frame when moved"
[ "$moved" != "$about_frame" ] || fail "the About box did not move"
xdotool mousemove --window "$about" 139 197 click 1
for _ in $(seq 1 40); do xdotool search --onlyvisible --name '^About$' >/dev/null || break; sleep 0.1; done
xdotool search --onlyvisible --name '^About$' >/dev/null && fail "OK did not hide the About box"
xdotool mousemove --window "$main" 445 297 click 1
about=$(timeout 20 xdotool search --sync --onlyvisible --name '^About$' | head -n1) \
  || fail "the About box did not appear again"
[ "$(settled_frame_of "$about")" = "$moved" ] || fail "the About box came back elsewhere than where it was left ($moved)"
echo "About box: shown again where it was left"

# The main window stays where it was put; nothing moved it since.
[ "$(settled_frame_of "$main")" = "$main_frame" ] || fail "the main window moved"
echo "placement under a window manager passed"
