#!/usr/bin/env bash
# End-to-end run of the real program in a real X server (Xvfb) with real X input (xdotool):
# type into the fields, Compute, read the pane back through the clipboard, Clear, Compute
# again, Exit, and check that the process ended with status 0.
# Usage: run_in_x_server.sh <path to tarvolin>
set -euo pipefail
program=$1
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A private Xvfb on a free display; DISPLAY and the xcb platform are set by the helper.
source "$(dirname "$0")/x_session.sh"
x_session_start "$work" || fail "no X server"
xvfb_pid=$x_session_xvfb_pid

"$program" >"$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarvolin$' | head -n1) \
  || fail "the main window did not appear: $(cat "$work/app.log")"

# Client coordinates of the controls, as laid out.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.2; }
compute() { click 54 297; }
clear_pane() { click 172 298; }
exit_button() { click 526 297; }
pane_text() {
  # Select all of the pane and copy it; the clipboard then holds its plain text.
  click 300 150
  xdotool key ctrl+a ctrl+c
  sleep 0.2
  xclip -o -selection clipboard 2>/dev/null || true
}
type_keys() { xdotool type --delay 30 -- "$1"; sleep 0.2; }

# Start-up: the focus is in the first field with its text selected, so typing replaces it.
# There is no window manager: give the window the input focus, as one would on showing it.
xdotool windowfocus --sync "$window"
sleep 0.3
type_keys "5"
xdotool key Tab
type_keys "-x8"      # "-" passes at the start, the letter is swallowed
xdotool key Tab
type_keys "-6"       # the length field swallows the minus sign
compute
text=$(pane_text)
for line in "1st Number : 5" "2nd Number : -8" "Sequence Length : 6" "5, -8, -3, -11, -14, -25, -39."; do
  grep -qxF "$line" <<<"$text" || fail "the pane lacks '$line'; it holds:"$'\n'"$text"
done

clear_pane
compute
text=$(pane_text)
[ "$(grep -c '^Start of Fibonacci Sequence.$' <<<"$text")" = 1 ] \
  || fail "after Clear and Compute the pane should hold one block; it holds:"$'\n'"$text"

exit_button
status=0
timeout 10 tail --pid="$app_pid" -f /dev/null || fail "the program did not end after Exit"
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "end-to-end run passed"
