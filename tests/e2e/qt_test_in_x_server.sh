#!/usr/bin/env bash
# Runs an in-process Qt test program on the xcb platform in a private X server (Xvfb), where
# Qt follows the X11 key scheme (Ctrl+K deletes to the end of the line, only Ctrl+Shift+Z
# redoes, Ctrl+Shift+Insert pastes the selection) rather than the offscreen platform's.
# Usage: qt_test_in_x_server.sh <test program> [arguments]
set -euo pipefail
source "$(dirname "$0")/x_session.sh"
x_session_test_setup
x_session_start "$work" || fail "no X server"
"$@"
