#!/usr/bin/env bash
# Runs an in-process Qt test program on the xcb platform in a private X server (Xvfb), where
# Qt follows the X11 key scheme (Ctrl+K deletes to the end of the line, only Ctrl+Shift+Z
# redoes, Ctrl+Shift+Insert pastes the selection) rather than the offscreen platform's.
# With --wm first, openbox manages the windows and closes the active one on Alt+F4.
# Usage: qt_test_in_x_server.sh [--wm] <test program> [arguments]
set -euo pipefail
source "$(dirname "$0")/x_session.sh"
wm=
if [ "${1:-}" = --wm ]; then
  wm=--wm
  shift
  x_session_openbox_extra='<keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>'
fi
x_session_test_setup
x_session_start "$work" $wm || fail "no X server"
"$@"
