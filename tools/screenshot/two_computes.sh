#!/usr/bin/env bash
# The AppStream screenshot: the real window, frame and all, under Xvfb with openbox after two
# Computes (1, 2, length 4, all terms; then 1, 1, length 40, odd terms), written as PNG.
# Usage: tools/screenshot/two_computes.sh <tarvolin> <out.png>
set -euo pipefail
program=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/x_session.sh"
x_session_test_setup
x_session_start "$work" --wm || fail "no X server"
x_session_launch "$program"
xdotool windowactivate --sync "$window"
sleep 0.5

# Client-area positions of the main window's layout: Compute, the three fields, ODD.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
retype() { # <x> <y> <text>
  click "$1" "$2"
  xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace
  xdotool type --delay 20 -- "$3"
}
click 54 297
retype 63 50 1
retype 63 96 1
retype 62 142 40
click 12 231
click 54 297
sleep 1
# The window manager's frame: the ancestor that is a child of the root window.
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
frame=$window
while :; do
  parent=$(xwininfo -id "$frame" -tree | awk '/Parent window id:/ { print $4 }')
  [ "$((parent))" = "$((root))" ] && break
  frame=$parent
done
xwd -silent -id "$frame" >"$work/window.xwd"
python3 "$here/xwd_to_png.py" "$work/window.xwd" "$out"
echo "wrote $out"
