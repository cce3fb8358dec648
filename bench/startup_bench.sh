#!/usr/bin/env bash
# Start-up time of Tarvolin against a bare Qt window of the same size and font: from launch
# to the first pixels of the window in the X server, under a private Xvfb with openbox.
# Launches the two alternately (after one unmeasured launch of each, which warms the caches)
# and prints every time, the medians and their ratio: for the wall time, and for the processor
# time that the program used until then, which other load on the machine disturbs less.
# Usage: bench/startup_bench.sh [BUILD_DIR] [RUNS]   (default: build, 9)
# Build first: cmake --build BUILD_DIR --target tarvolin tarvolin_bare_window tarvolin_first_paint_timer
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-9}
program=$build/ui/tarvolin
bare=$build/bench/tarvolin_bare_window
timer=$build/bench/tarvolin_first_paint_timer
for f in "$program" "$bare" "$timer"; do
  [ -x "$f" ] || { echo "missing $f: build it first" >&2; exit 1; }
done

work=$(mktemp -d)
# shellcheck source=../tests/e2e/x_session.sh
source "$here/../tests/e2e/x_session.sh"
trap 'x_session_stop; rm -rf "$work"' EXIT
x_session_start "$work" --wm
export XDG_RUNTIME_DIR=$work

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$timer" "$bare" >/dev/null
"$timer" "$program" >/dev/null
: >"$work/bare"
: >"$work/program"
for _ in $(seq 1 "$runs"); do
  "$timer" "$bare" >>"$work/bare"
  "$timer" "$program" >>"$work/program"
done

# Each line of a record is "wall cpu", in milliseconds.
report() {
  local what=$1 column=$2 bare_median program_median
  bare_median=$(cut -d' ' -f"$column" "$work/bare" | median)
  program_median=$(cut -d' ' -f"$column" "$work/program" | median)
  echo "$what, bare window (ms): $(cut -d' ' -f"$column" "$work/bare" | tr '\n' ' ')"
  echo "$what, tarvolin (ms):    $(cut -d' ' -f"$column" "$work/program" | tr '\n' ' ')"
  awk -v p="$program_median" -v b="$bare_median" -v w="$what" \
    'BEGIN { printf "%s: median bare window %.1f ms, median tarvolin %.1f ms, ratio %.2f\n", w, b, p, p / b }'
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
report "launch to first paint" 1
report "processor time to first paint" 2
