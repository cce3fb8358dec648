#!/usr/bin/env bash
# The real window's WM_CLASS names the program "tarvolin" however it is started (here through
# a link of another name), and the desktop entry names that class as StartupWMClass, so that
# docks and task switchers show the window under its launcher.
# Usage: window_class.sh <tarvolin> <desktop entry>
set -euo pipefail
program=$1
desktop=$2
source "$(dirname "$0")/x_session.sh"
x_session_test_setup
x_session_start "$work" || fail "no X server"

ln -s "$program" "$work/tarvolin-from-elsewhere"
x_session_launch "$work/tarvolin-from-elsewhere"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p')
[ "$(sed 's/.*, "\(.*\)"$/\1/' <<<"$class")" = tarvolin ] || fail "the window's WM_CLASS is $class"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ "$wm_class" = tarvolin ] || fail "the desktop entry's StartupWMClass is '${wm_class}', the window's class tarvolin"
echo "WM_CLASS $class; the desktop entry's StartupWMClass=$wm_class."
