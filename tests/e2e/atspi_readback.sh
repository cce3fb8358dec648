#!/usr/bin/env bash
# The result pane as a screen reader sees it, over a real accessibility bus: the program runs
# under Xvfb on a private D-Bus session with at-spi2-core's bus and Qt's AT-SPI bridge on,
# and atspi_probe.py computes through it and reads the pane back (text, caret, selection,
# character extents, editing, the size of change events).
# Usage: atspi_readback.sh <path to tarvolin> [length]
set -euo pipefail
program=$1
length=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_test_setup
x_session_start "$work" || fail "no X server"
export program length here work

dbus-run-session -- bash -c '
  set -euo pipefail
  # The accessibility bus first: a program finds it at start-up or never.
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/app.log" 2>&1 &
  app=$!
  trap "kill \$app 2>/dev/null || true" EXIT
  timeout 20 xdotool search --sync --onlyvisible --name "^Tarvolin$" >/dev/null \
    || { echo "the main window did not appear: $(cat "$work/app.log")" >&2; exit 1; }
  /usr/bin/python3 "$here/atspi_probe.py" "$length"
' 2> >(grep -v "fd limit\|Activating service\|Successfully activated\|SpiRegistry daemon" >&2) \
  || fail "the AT-SPI read-back failed"
