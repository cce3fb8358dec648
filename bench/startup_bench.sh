#!/usr/bin/env bash
# Start-up time of Tarvolin against a bare Qt window of the same size and font: from launch
# to the first pixels of the window in the X server, under a private Xvfb with openbox.
# Launches the two alternately (after one unmeasured launch of each, which warms the caches)
# and prints every time, the medians and their ratio.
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
: >"$work/bare.ms"
: >"$work/program.ms"
for _ in $(seq 1 "$runs"); do
  "$timer" "$bare" >>"$work/bare.ms"
  "$timer" "$program" >>"$work/program.ms"
done

bare_median=$(median <"$work/bare.ms")
program_median=$(median <"$work/program.ms")
echo "bare window (ms):  $(tr '\n' ' ' <"$work/bare.ms")"
echo "tarvolin (ms):     $(tr '\n' ' ' <"$work/program.ms")"
echo "median bare window: $bare_median ms"
echo "median tarvolin:    $program_median ms"
awk -v p="$program_median" -v b="$bare_median" 'BEGIN { printf "ratio: %.2f\n", p / b }'
