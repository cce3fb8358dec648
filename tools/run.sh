#!/usr/bin/env bash
# Installs what building and running need, builds the two programs and starts Tarvolin on the
# current display. The build folder is the one the test command uses, in the same
# configuration: after either command the other rebuilds nothing it has built.
set -euo pipefail
cd "$(dirname "$0")/.."
# The window needs a display; say so before a build that would end in Qt's abort.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MESSAGE'
run.sh: Tarvolin is a window program and needs a display, and there is none (DISPLAY and
WAYLAND_DISPLAY are empty). Run it from a terminal in a desktop session, or give it a
virtual X server with xvfb-run (package xvfb):
  xvfb-run -a ./tools/run.sh
Without a display, ./build/cli/tarvolin-cli computes the same sequences.
MESSAGE
  exit 1
fi
./tools/install-deps.sh
./tools/build.sh run
exec ./build/ui/tarvolin
