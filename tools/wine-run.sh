#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, in Tarvolin's own Wine prefix (made on first
# use; TARVOLIN_WINEPREFIX names another), with Qt's and MinGW's DLLs found through WINEPATH.
# The Windows build's ctest uses it as the emulator of every test.
# Usage: wine-run.sh QT_PREFIX PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
qt=$1
shift
export WINEPREFIX=${TARVOLIN_WINEPREFIX:-${TARVOLIN_CACHE:-$HOME/.cache/tarvolin}/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs .NET or an HTML engine, and Wine would offer to
# download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.tarvolin-ready" ]; then
  mkdir -p "$WINEPREFIX"
  # Tests may start side by side: one of them makes the prefix.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.tarvolin-ready" ]; then
      wineboot --init >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.tarvolin-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
WINEPATH="$(windows_path "$qt/bin");$(windows_path /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(windows_path /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
# Qt's plugins (the Windows platform plugin, styles, print support) from the same prefix.
# Wine keeps the Unix side's QT_ variables (meant for Linux's Qt) from Windows programs and
# hands WINEQT_X over as QT_X instead.
WINEQT_PLUGIN_PATH=$(windows_path "$qt/plugins")
export WINEQT_PLUGIN_PATH
exec wine "$@"
