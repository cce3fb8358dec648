#!/usr/bin/env bash
# The Windows build under Wine against the Linux build of the same tree, as ratios measured in
# one run, the two alternating run by run (median of RUNS each):
#  1. the engine's Compute at L = 10^6 and 10^7 (tarvolin_engine_timing of each build; each
#     prints its own medians, its compute/fill ratio among them);
#  2. tarvolin-cli, L = 10^7, standard output to /dev/null (-o refuses devices such as NUL),
#     wall time of the whole process, and the same at L = 4 (the shortest), the cost of starting.
# Usage: bench/windows_bench.sh [LINUX_BUILD] [WINDOWS_BUILD] [RUNS]   (default: build,
# build-windows, 5). Build first, in Release: cmake --build build --target tarvolin_cli
# tarvolin_engine_timing; tools/build-windows.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "${1:-$here/build}" && pwd)
windows=$(cd "${2:-$here/build-windows}" && pwd)
runs=${3:-5}
qt=$("$here/tools/build-qt-windows.sh" 2>/dev/null | tail -n 1)
wine_run=("$here/tools/wine-run.sh" "$qt")
for file in "$linux/cli/tarvolin-cli" "$linux/bench/tarvolin_engine_timing" "$windows/cli/tarvolin-cli.exe" \
  "$windows/bench/tarvolin_engine_timing.exe"; do
  [ -f "$file" ] || { echo "missing $file: build it first" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$here/bench/timing.sh"

# Wine's server and prefix up before anything is timed.
"${wine_run[@]}" "$windows/cli/tarvolin-cli.exe" 1 1 4 >/dev/null

echo "== 1. engine: Compute and a plain fill, median of $runs runs inside each program"
"$linux/bench/tarvolin_engine_timing" "$runs" | tee "$tmp/linux-engine"
"${wine_run[@]}" "$windows/bench/tarvolin_engine_timing.exe" "$runs" | tr -d '\r' | tee "$tmp/windows-engine"
for length in 1000000 10000000; do
  for kind in compute fill; do
    l=$(awk -v k=$kind -v n=$length '$1 == k && $2 == n { print $3 }' "$tmp/linux-engine")
    w=$(awk -v k=$kind -v n=$length '$1 == k && $2 == n { print $3 }' "$tmp/windows-engine")
    echo "ratio Wine / Linux, $kind at L = $length: $(ratio "$w" "$l")"
  done
done

echo "== 2. tarvolin-cli, standard output to /dev/null, whole process, alternating"
for length in 4 10000000; do
  : >"$tmp/linux-$length"
  : >"$tmp/wine-$length"
done
for _ in $(seq "$runs"); do
  for length in 4 10000000; do
    seconds "$linux/cli/tarvolin-cli" 1 1 "$length" >>"$tmp/linux-$length"
    seconds "${wine_run[@]}" "$windows/cli/tarvolin-cli.exe" 1 1 "$length" >>"$tmp/wine-$length"
  done
done
for length in 4 10000000; do
  l=$(median <"$tmp/linux-$length")
  w=$(median <"$tmp/wine-$length")
  echo "L = $length: Linux $(tr '\n' ' ' <"$tmp/linux-$length")s median $l s"
  echo "L = $length: Wine  $(tr '\n' ' ' <"$tmp/wine-$length")s median $w s"
  echo "ratio Wine / Linux at L = $length: $(ratio "$w" "$l")"
done
l1=$(median <"$tmp/linux-4")
w1=$(median <"$tmp/wine-4")
l7=$(median <"$tmp/linux-10000000")
w7=$(median <"$tmp/wine-10000000")
echo "ratio Wine / Linux at L = 10000000 less the start (L = 4): $(ratio "$(awk -v a="$w7" -v b="$w1" 'BEGIN { print a - b }')" "$(awk -v a="$l7" -v b="$l1" 'BEGIN { print a - b }')")"
