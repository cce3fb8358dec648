#!/usr/bin/env bash
# The Compute, memory and keystroke benchmarks as a screen-reader user runs the program: on a
# real X server (a private Xvfb), on a private D-Bus session with the accessibility bus of
# at-spi2-core, with Qt's AT-SPI bridge forced on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) and a
# stand-in screen reader registered for the events one follows (bench/atspi_listener.py).
# The same benchmarks run first on the same X server without the bridge, so that both sets
# of figures come from one run; the listener's counts show what reached the bus.
# Usage: bench/accessibility_bench.sh [BUILD_DIR]
# Build first: cmake --build BUILD_DIR --target tarvolin_compute_bench tarvolin_compute_memory tarvolin_view_bench
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
for f in tarvolin_compute_bench tarvolin_compute_memory tarvolin_view_bench; do
  [ -x "$build/bench/$f" ] || { echo "missing $build/bench/$f: build it first" >&2; exit 1; }
done

# shellcheck source=../tests/e2e/x_session.sh
source "$here/../tests/e2e/x_session.sh"
x_session_test_setup
x_session_start "$work"

run_benchmarks() {
  "$build/bench/tarvolin_compute_bench" --benchmark_filter='EngineOnly|EngineIntoDocument|WholeCompute'
  "$build/bench/tarvolin_compute_memory" 10000000
  "$build/bench/tarvolin_view_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
}
export -f run_benchmarks
export build here work

echo "== without the accessibility bridge"
QT_ACCESSIBILITY=0 run_benchmarks

echo "== with the accessibility bus, Qt's bridge on and a listener for a screen reader's events"
dbus-run-session -- bash -c '
  set -euo pipefail
  "$here/atspi_listener.py" "$work/events" >"$work/listener.log" 2>&1 &
  listener=$!
  for _ in $(seq 1 100); do grep -q listening "$work/listener.log" && break; sleep 0.1; done
  grep -q listening "$work/listener.log" || { cat "$work/listener.log" >&2; exit 1; }
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 run_benchmarks
  kill -TERM "$listener"
  wait "$listener" || true
  echo "events that reached the listener (count, type, application):"
  cat "$work/events"
' 2> >(grep -v "fd limit\|Activating service\|Successfully activated" >&2)
