# A private X server for one test, sourced by the end-to-end scripts and by the benchmarks
# that run under X.
#
#   source x_session.sh
#   x_session_start DIR [--wm]   # Xvfb on a free display, DISPLAY exported; --wm adds openbox
#   x_session_launch PROGRAM     # starts the program, waits for its main window ($window)
#   ...
#   x_session_stop               # ends openbox and Xvfb; call it from the caller's EXIT trap
#
# x_session_openbox_extra, when set before the start, is added to openbox's configuration
# (for example <margins>, which shrink the work area).
# DIR is a scratch directory of the caller's that holds the display number and the logs, and
# serves as XDG_RUNTIME_DIR for everything started in the session.
# Xvfb picks a free display number itself (-displayfd), so tests running side by side never
# share a server. x_session_start returns non-zero, with the reason on stderr, when the server
# or the window manager does not come up.

x_session_xvfb_pid=
x_session_wm_pid=

x_session_start() {
  local dir=$1 wm=${2:-}
  # Xvfb writes the display number it chose to the descriptor once it accepts connections.
  exec 3>"$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  x_session_xvfb_pid=$!
  exec 3>&-
  local _
  for _ in $(seq 1 200); do
    [ -s "$dir/display" ] && break
    sleep 0.05
  done
  if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$dir/display")"
  # A private runtime directory (mktemp -d makes it 0700, as Qt wants), so that nothing in
  # the session shares one with another session or warns that there is none.
  export XDG_RUNTIME_DIR=$dir
  unset QT_QPA_PLATFORMTHEME
  export QT_QPA_PLATFORM=xcb

  [ "$wm" = --wm ] || return 0
  # A configuration of our own: no user's or system's menus, autostart or session.
  cat >"$dir/openbox-rc.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  ${x_session_openbox_extra:-}
</openbox_config>
EOF
  # Openbox runs the --startup command once it manages windows; its name on the root
  # window (the supporting-WM check) comes earlier, before it has taken over the screen.
  openbox --config-file "$dir/openbox-rc.xml" --sm-disable --startup "touch $dir/openbox.ready" \
    >"$dir/openbox.log" 2>&1 &
  x_session_wm_pid=$!
  for _ in $(seq 1 200); do
    [ -e "$dir/openbox.ready" ] && return 0
    kill -0 "$x_session_wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "openbox did not start: $(cat "$dir/openbox.log")" >&2
  return 1
}

x_session_stop() {
  if [ -n "$x_session_wm_pid" ]; then
    kill "$x_session_wm_pid" 2>/dev/null || true
    wait "$x_session_wm_pid" 2>/dev/null || true
    x_session_wm_pid=
  fi
  if [ -n "$x_session_xvfb_pid" ]; then
    kill "$x_session_xvfb_pid" 2>/dev/null || true
    wait "$x_session_xvfb_pid" 2>/dev/null || true
    x_session_xvfb_pid=
  fi
}

# The frame every end-to-end script and X benchmark shares: a scratch directory in $work,
# fail MESSAGE, and an EXIT trap that ends the program whose pid the script puts in $app_pid
# (x_session_launch does), then the X server, then removes the scratch directory.
x_session_test_setup() {
  work=$(mktemp -d)
  app_pid=
  trap x_session_test_cleanup EXIT
}

# Starts PROGRAM (with any further arguments) in the background, its output in $work/app.log
# and its pid in $app_pid, and waits until its main window shows; the window's id goes in
# $window. Fails, with the program's output, when no window shows within 20 s.
x_session_launch() {
  "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarvolin$' | head -n1) \
    || fail "the main window did not appear: $(cat "$work/app.log")"
}

# As x_session_launch, for a program under Wine: polls up to SECONDS for the main window,
# since Wine may first make its prefix and its own windows come and go meanwhile, which can make
# one search fail midway. Returns non-zero when no window shows or the program ends first.
x_session_launch_wine() {
  local seconds=$1 _
  shift
  "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  window=
  for _ in $(seq 1 $((seconds * 2))); do
    window=$(xdotool search --onlyvisible --name '^Tarvolin$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

x_session_test_cleanup() {
  if [ -n "${app_pid:-}" ]; then
    kill "$app_pid" 2>/dev/null || true
  fi
  x_session_stop
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
