#!/usr/bin/env bash
# tarvolin-cli's output path, as ratios measured in one run:
#  1. L = 10^8 (about 1.2 GB of text) through a pipe into `wc -c`, against `dd bs=1M`
#     pushing the same number of bytes through the same kind of pipe (median of RUNS each,
#     run alternately);
#  2. peak memory of the whole process (VmHWM, read as the child's ru_maxrss, which is the
#     same high-water mark) at L = 10^7 and 10^9 into /dev/null (10^9 writes about 12 GB:
#     some tens of seconds);
#  3. the RTF block at L = 10^7 against the plain-text block and the result line, into
#     /dev/null (median of RUNS).
# Usage: bench/cli_bench.sh [BUILD_DIR] [RUNS] [BEFORE]   (default: build, 5)
# Build first, in Release: cmake --build BUILD_DIR --target tarvolin_cli. BEFORE, another
# tarvolin-cli (an earlier build), joins the runs of 1. in turn, for a before/after ratio.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-5}
before=${3:-}
cli=$build/cli/tarvolin-cli
[ -x "$cli" ] || { echo "missing $cli: build it first" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$here/timing.sh"

echo "== 1. L = 10^8 into a pipe read by wc -c"
bytes=$("$cli" 1 2 100000000 | wc -c)
echo "bytes: $bytes"
: >$tmp/cli
: >$tmp/dd
: >$tmp/before
for _ in $(seq "$runs"); do
  seconds bash -c "'$cli' 1 2 100000000 | wc -c" >>$tmp/cli
  seconds bash -c "dd if=/dev/zero bs=1M count=$bytes iflag=count_bytes status=none | wc -c" >>$tmp/dd
  [ -n "$before" ] && seconds bash -c "'$before' 1 2 100000000 | wc -c" >>$tmp/before
done
cli_s=$(median <$tmp/cli)
dd_s=$(median <$tmp/dd)
echo "tarvolin-cli: $(tr '\n' ' ' <$tmp/cli)s  median $cli_s s"
echo "dd bs=1M:     $(tr '\n' ' ' <$tmp/dd)s  median $dd_s s"
echo "ratio tarvolin-cli / dd: $(ratio "$cli_s" "$dd_s")"
if [ -n "$before" ]; then
  before_s=$(median <$tmp/before)
  echo "before:       $(tr '\n' ' ' <$tmp/before)s  median $before_s s"
  echo "ratio before / dd: $(ratio "$before_s" "$dd_s"); ratio tarvolin-cli / before: $(ratio "$cli_s" "$before_s")"
fi

echo "== 2. peak memory (VmHWM), output to /dev/null"
printf '%-12s %-8s %s\n' length output "VmHWM (kB)"
for length in 10000000 1000000000; do
  for kind in "" --rtf; do
    hwm=$(python3 - "$cli" "$length" "$kind" <<'PY'
import os, sys
cli, length, kind = sys.argv[1], sys.argv[2], sys.argv[3]
args = [cli] + ([kind] if kind else []) + ["1", "2", length]
pid = os.fork()
if pid == 0:
    fd = os.open("/dev/null", os.O_WRONLY)
    os.dup2(fd, 1)
    os.execv(cli, args)
_, status, usage = os.wait4(pid, 0)
assert status == 0, status
print(usage.ru_maxrss)
PY
)
    printf '%-12s %-8s %s\n' "$length" "${kind:-result}" "$hwm"
  done
done

echo "== 3. L = 10^7 into /dev/null: RTF block against the plain-text block and the result line"
: >$tmp/rtf
: >$tmp/text
: >$tmp/line
for _ in $(seq "$runs"); do
  seconds bash -c "'$cli' --rtf 1 2 10000000 >/dev/null" >>$tmp/rtf
  seconds bash -c "'$cli' --block 1 2 10000000 >/dev/null" >>$tmp/text
  seconds bash -c "'$cli' 1 2 10000000 >/dev/null" >>$tmp/line
done
rtf_s=$(median <$tmp/rtf)
text_s=$(median <$tmp/text)
line_s=$(median <$tmp/line)
echo "medians: --rtf $rtf_s s, --block $text_s s, result line $line_s s"
echo "ratio --rtf / --block: $(ratio "$rtf_s" "$text_s")"
echo "ratio --rtf / result line: $(ratio "$rtf_s" "$line_s")"
