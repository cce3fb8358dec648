#!/usr/bin/env bash
# Start-up time of Tarvolin against a bare Qt window of the same size and font: from launch
# to the first pixels of the window in the X server, under a private Xvfb with openbox.
# The bare window is also launched with one line of text (--text): the fonts that any window
# with text loads are the floor under the program's own start-up.
# Launches them alternately (after one unmeasured launch of each, which warms the caches)
# and prints every time, the medians and their ratio: for the wall time, and for the processor
# time that the program used until then, which other load on the machine disturbs less.
# Usage: bench/startup_bench.sh [BUILD_DIR] [RUNS]   (default: build, 9)
# Build first: cmake --build BUILD_DIR --target tarvolin tarvolin_bare_window tarvolin_first_paint_timer
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-9}
# TARVOLIN_PROGRAM names another build of the program to time, for a before-and-after.
program=${TARVOLIN_PROGRAM:-$build/ui/tarvolin}
bare=$build/bench/tarvolin_bare_window
timer=$build/bench/tarvolin_first_paint_timer
for f in "$program" "$bare" "$timer"; do
  [ -x "$f" ] || { echo "missing $f: build it first" >&2; exit 1; }
done

# shellcheck source=../tests/e2e/x_session.sh
source "$here/../tests/e2e/x_session.sh"
x_session_test_setup
x_session_start "$work" --wm

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$timer" "$bare" >/dev/null
"$timer" "$program" >/dev/null
: >"$work/bare"
: >"$work/text"
: >"$work/program"
for _ in $(seq 1 "$runs"); do
  "$timer" "$bare" >>"$work/bare"
  "$timer" "$bare" --text >>"$work/text"
  "$timer" "$program" >>"$work/program"
done

# Each line of a record is "wall cpu", in milliseconds.
column() { cut -d' ' -f"$2" "$work/$1"; }
report() {
  local what=$1 n=$2 bare_median text_median program_median
  bare_median=$(column bare "$n" | median)
  text_median=$(column text "$n" | median)
  program_median=$(column program "$n" | median)
  echo "$what (ms):"
  echo "  bare window:           $(column bare "$n" | tr '\n' ' ')"
  echo "  bare window with text: $(column text "$n" | tr '\n' ' ')"
  echo "  tarvolin:              $(column program "$n" | tr '\n' ' ')"
  awk -v p="$program_median" -v b="$bare_median" -v t="$text_median" 'BEGIN {
    printf "  medians: bare %.1f, with text %.1f, tarvolin %.1f; ratio to bare %.2f, to bare with text %.2f\n",
      b, t, p, p / b, p / t }'
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
report "launch to first paint" 1
report "processor time to first paint" 2
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
