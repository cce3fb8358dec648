#!/usr/bin/env bash
# End-to-end run of the real program in a real X server (Xvfb) with real X input (xdotool):
# type into the fields, Compute, read the pane back through the clipboard, Clear, Compute
# again, press Enter on a button, edit a field with Delete, Shift+Delete and a dead key,
# Exit, and check that the process ended with status 0.
# Usage: run_in_x_server.sh <path to tarvolin>
set -euo pipefail
program=$1
# A private Xvfb on a free display; DISPLAY and the xcb platform are set by the helper.
source "$(dirname "$0")/x_session.sh"
x_session_test_setup
x_session_start "$work" || fail "no X server"

# Qt's own compose input context, whatever the environment names: dead keys go through it.
export QT_IM_MODULE=compose
x_session_launch "$program"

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
# The program answers X input when it gets to it, however long that takes here: a check is
# tried again (reading the pane or field again) until it passes, for up to 30 s, instead of
# once after a fixed pause. A check prints why it failed; the last attempt's reason is kept.
why=
eventually() {
  local _
  for _ in $(seq 1 150); do
    why=$("$@") && return 0
    sleep 0.2
  done
  return 1
}
pane_holds_lines() {
  local text line
  text=$(pane_text)
  for line in "$@"; do
    grep -qxF "$line" <<<"$text" || { echo "the pane lacks '$line'; it holds:"$'\n'"$text"; return 1; }
  done
}
pane_blocks() {
  local text
  text=$(pane_text)
  [ "$(grep -c '^Start of Fibonacci Sequence.$' <<<"$text")" = "$1" ] || { echo "$text"; return 1; }
}
field_holds() {
  local text
  text=$(field_text)
  [ "$text" = "$1" ] || { echo "$text"; return 1; }
}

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
eventually pane_holds_lines "1st Number : 5" "2nd Number : -8" "Sequence Length : 6" "5, -8, -3, -11, -14, -25, -39." \
  || fail "$why"

clear_pane
compute
eventually pane_blocks 1 || fail "after Clear and Compute the pane should hold one block; it holds:"$'\n'"$why"

# Enter on the focused button presses it, as Space does (clicking Compute gave it the
# focus); in a field Enter presses nothing, since there is no default button.
compute
xdotool key Return
sleep 0.2
click 60 50
xdotool key Return
sleep 0.2
eventually pane_blocks 3 \
  || fail "Compute clicked once more and then Enter on it should give three blocks; the pane holds:"$'\n'"$why"

# The fields under real keys. Under X11 Delete carries the text U+007F and Ctrl+letter its
# control code: they must keep their ordinary effect in the filtered fields.
edit1() { click 60 50; }
field_text() {
  xdotool key ctrl+a ctrl+c
  sleep 0.2
  xclip -o -selection clipboard 2>/dev/null || true
}
edit1
xdotool key End BackSpace BackSpace BackSpace
type_keys "123"
xdotool key Home Delete
eventually field_holds 23 || fail "Delete at the start of '123' should leave '23'; the field holds '$why'"
xdotool key Home shift+End shift+Delete   # cut
clipboard_holds() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
eventually clipboard_holds 23 || fail "Shift+Delete did not cut '23' to the clipboard"
xdotool key End
type_keys "7"
eventually field_holds 7 || fail "after Shift+Delete the field should be empty; with 7 typed it holds '$why'"

# A dead key through the input method: dead acute and e make an accented letter, which the
# pane takes (so the composing works) and the first number field swallows.
setxkbmap -layout us -variant intl
sleep 0.3
click 300 150
xdotool key ctrl+End dead_acute e
pane_ends_with() {
  local text
  text=$(pane_text)
  [ "${text: -1}" = "$1" ] || { echo "${text: -5}"; return 1; }
}
eventually pane_ends_with "é" || fail "dead acute and e should put é into the pane; it ends with '$why'"
edit1
xdotool key End dead_acute e
sleep 0.2
# The letter is swallowed, so nothing changes to wait for: the field is read after the pause.
edit_text=$(field_text)
setxkbmap -layout us
[ "$edit_text" = 7 ] || fail "the first number field should swallow the composed é; it holds '$edit_text'"

exit_button
status=0
timeout 10 tail --pid="$app_pid" -f /dev/null || fail "the program did not end after Exit"
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "end-to-end run passed"
