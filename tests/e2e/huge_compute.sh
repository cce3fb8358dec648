#!/usr/bin/env bash
# A huge Compute in the real program under a real X server: length 1000000 (a result line of
# about 12 M characters). The pane shows text once the Compute ends (read from a window dump),
# and a character typed by real X input inside the result line arrives there.
# Usage: huge_compute.sh <path to tarvolin> [length]
set -euo pipefail
program=$1
length=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_test_setup
x_session_start "$work" || fail "no X server"

x_session_launch "$program"
xdotool windowfocus --sync "$window"
sleep 0.3

# The dark pixels in a rectangle of the window now: pane_ink X Y WIDTH HEIGHT, in client
# coordinates. The result pane's inside (frame and scroll bar left out) is 140 18 400 250.
pane_ink() {
  xwd -silent -id "$window" >"$work/window.xwd"
  python3 "$here/pane_ink.py" "$work/window.xwd" "$@"
}
[ "$(pane_ink 140 18 400 250)" = 0 ] || fail "the pane should start blank"

# The length field is the third tab stop; tabbing in selects its text, so typing replaces it.
xdotool key Tab Tab
xdotool type --delay 20 -- "$length"
xdotool mousemove --window "$window" 54 297 click 1
# The click returns at once; the Compute runs in the event loop: wait for the pane to show it.
ink=0
for _ in $(seq 1 120); do
  sleep 0.5
  ink=$(pane_ink 140 18 400 250)
  [ "$ink" -gt 1000 ] && break
done
[ "$ink" -gt 1000 ] || fail "the pane shows no text after the Compute ($ink dark pixels)"
# The caret went to the end of the block: the window shows its three empty closing lines at the
# bottom of the pane, not lines of the result painted before the view scrolled there.
# Polled, not read once after a pause: the view gets there when it gets there.
for _ in $(seq 1 60); do
  bottom_ink=$(pane_ink 140 238 400 30)
  [ "$bottom_ink" = 0 ] && break
  sleep 0.5
done
[ "$bottom_ink" = 0 ] || fail "the pane's bottom should show the block's empty last lines; it has $bottom_ink dark pixels"

# The view shows the end of the block: the result line fills its top. A click there puts the
# caret inside the result line, and a typed letter goes in.
xdotool mousemove --window "$window" 300 40 click 1
sleep 0.3
xdotool key Z
sleep 0.5
xdotool key ctrl+a ctrl+c
# Copying 12 M characters takes the program a moment: wait until the clipboard has them.
: >"$work/pane.txt"
for _ in $(seq 1 60); do
  sleep 0.5
  timeout 20 xclip -o -selection clipboard >"$work/pane.txt" 2>/dev/null || true
  [ -s "$work/pane.txt" ] && break
done
result_line=$(grep '^1, 2, 3, 5, 8, ' "$work/pane.txt" || true)
[ -n "$result_line" ] || fail "the pane holds no result line; the clipboard gave $(wc -c <"$work/pane.txt") bytes: $(head -c 300 "$work/pane.txt")"
[ "$(grep -o Z <<<"$result_line" | wc -l)" = 1 ] || fail "the letter typed did not arrive in the result line"
[ "$(grep -c Z "$work/pane.txt")" = 1 ] || fail "the letter typed arrived elsewhere too"
[ "${#result_line}" -gt 1000000 ] || fail "the result line is short: ${#result_line} characters"
echo "huge Compute under X passed: $ink dark pixels in the pane, ${#result_line} characters in the result line"
