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
  source "$here/x_session.sh"
  # The program lives on this bus: end it here, before the bus goes (the outer trap cannot
  # see it; it must not end the X server or remove the scratch directory either).
  app_pid=
  trap "[ -z \"\$app_pid\" ] || kill \"\$app_pid\" 2>/dev/null || true" EXIT
  # The accessibility bus first: a program finds it at start-up or never.
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 x_session_launch "$program"
  /usr/bin/python3 "$here/atspi_probe.py" "$length"
' 2> >(grep -v "fd limit\|Activating service\|Successfully activated\|SpiRegistry daemon" >&2) \
  || fail "the AT-SPI read-back failed"
