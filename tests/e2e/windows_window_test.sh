#!/usr/bin/env bash
# tarvolin.exe under Wine in a real X server with a window manager and real X input: the main
# window opens titled "Tarvolin", a Compute typed and clicked shows its block in the pane (read
# back from a window dump and through the clipboard), and the About box opens and closes.
# Usage: windows_window_test.sh COMMAND-THAT-RUNS-THE-EXE...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_test_setup
# A Wine prefix of this test's own: Wine's desktop process of a shared prefix stays tied to the
# X server it first met, which a test before this one may already have ended.
export TARVOLIN_WINEPREFIX=$work/wine
end_wine() {
  WINEPREFIX=$TARVOLIN_WINEPREFIX wineserver -k 2>/dev/null || true
  x_session_test_cleanup
}
trap end_wine EXIT
x_session_start "$work" --wm || fail "no X server"

"$@" >"$work/app.log" 2>&1 &
app_pid=$!
# Wine first makes the prefix: a longer wait than for the Linux program. Wine's own windows
# come and go meanwhile, which can make a search fail midway: it is simply asked again.
window=
for _ in $(seq 1 480); do
  window=$(xdotool search --onlyvisible --name '^Tarvolin$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  kill -0 $app_pid 2>/dev/null || break
  sleep 0.5
done
[ -n "$window" ] || fail "the main window did not appear: $(cat "$work/app.log")"
xdotool windowfocus --sync "$window"
sleep 0.5

# The dark pixels of the result pane's inside (client coordinates, as on Linux).
pane_ink() {
  xwd -silent -id "$window" >"$work/window.xwd"
  python3 "$here/pane_ink.py" "$work/window.xwd" 140 18 400 250
}
[ "$(pane_ink)" = 0 ] || fail "the pane should start blank"

# The length field is the third tab stop; tabbing in selects its text, so typing replaces it.
xdotool key Tab Tab
xdotool type --delay 50 -- 10
xdotool mousemove --window "$window" 54 297 click 1
ink=0
for _ in $(seq 1 60); do
  sleep 0.5
  ink=$(pane_ink)
  [ "$ink" -gt 500 ] && break
done
[ "$ink" -gt 500 ] || fail "the pane shows no block after the Compute ($ink dark pixels)"
# The pane's text through the clipboard, which Wine shares with X.
xdotool mousemove --window "$window" 300 100 click 1
xdotool key ctrl+a ctrl+c
: >"$work/pane.txt"
for _ in $(seq 1 40); do
  sleep 0.25
  timeout 10 xclip -o -selection clipboard >"$work/pane.txt" 2>/dev/null || true
  [ -s "$work/pane.txt" ] && break
done
grep -q '^Sequence Length : 10' "$work/pane.txt" || fail "the block has no length line: $(head -c 300 "$work/pane.txt")"
grep -q '^1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144\.' "$work/pane.txt" ||
  fail "the block has no result line: $(head -c 300 "$work/pane.txt")"

# The About button, then its OK button.
xdotool mousemove --window "$window" 445 297 click 1
about=$(timeout 30 xdotool search --sync --onlyvisible --name '^About$' | head -n1) || fail "the About box did not appear"
xdotool mousemove --window "$about" 139 197 click 1
for _ in $(seq 1 40); do
  xdotool search --onlyvisible --name '^About$' >/dev/null || break
  sleep 0.25
done
if xdotool search --onlyvisible --name '^About$' >/dev/null; then fail "OK did not close the About box"; fi
echo "the window program works under Wine"
