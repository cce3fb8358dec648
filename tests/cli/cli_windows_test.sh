#!/usr/bin/env bash
# tarvolin-cli.exe under Wine against the Linux build of the same tree: for a table of argument
# sets both end with the same status and the same bytes on standard output (the --rtf block
# byte for byte, no carriage return added) and the same messages (text lines end in CR LF on
# Windows); then output files, refused device names, a closed pipe and Ctrl+C while a file is
# written.
# Usage: cli_windows_test.sh path/to/linux/tarvolin-cli COMMAND-THAT-RUNS-THE-EXE...
set -uo pipefail
reference=$1
shift
windows=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
crlf_to_lf() { sed 's/\r$//' "$1"; }

# Same status, same standard output bytes, same message lines.
same() {
  "$reference" "$@" >linux.out 2>linux.err
  local linux=$?
  "${windows[@]}" "$@" >windows.out 2>windows.err
  local got=$?
  local what
  what=$(printf '%q ' "$@")
  [ "$got" = "$linux" ] || fail "$what: status $got, Linux $linux"
  cmp -s windows.out linux.out || fail "$what: standard output differs: $(cmp windows.out linux.out 2>&1 | head -1)"
  [ "$(crlf_to_lf windows.err)" = "$(cat linux.err)" ] || fail "$what: messages $(cat -A windows.err), Linux $(cat -A linux.err)"
}
# Every check's message and status, the display options, hex and signed texts, the three
# kinds of output, the empty result, usage errors.
args=()
while IFS= read -r line; do
  eval "args=($line)"
  same "${args[@]}"
done <<'TABLE'
"" "" ""
x "" 5
x y ""
x y 3
1 "2 " 3
1 2 99999999999
1 2 é
1 2 3
1 2 -4
1 2 10
-d odd 1 2 4
--display=even 1 2 4
'$10' 0x10 " 4"
-x10 -3 4
2147483647 1 4
-- -5 -3 4
-d odd 2 4 5
--block -d odd 2 4 4
-b -- '-$1' ' 02' 5
--rtf 1 2 4
-r -d odd 2 4 4
--rtf 5 -7 100000
--block -d even 3 9 50000
-d all 7 1 200000
--
1 2
-z 1 2 5
-d some 1 2 5
-b -r 1 2 5
-o
TABLE
"${windows[@]}" --version >version.out || fail "--version: status $?"
[ "$(crlf_to_lf version.out)" = "$("$reference" --version)" ] || fail "--version: $(cat -A version.out)"
"${windows[@]}" --help >help.out || fail "--help: status $?"
grep -q -- "--display <which>" help.out || fail "--help: $(head -c 300 help.out)"

# -o writes what standard output gets; a stopped Compute leaves the old file; no temporary
# file is left.
printf 'old\n' >file.txt
"${windows[@]}" -o file.txt 1 2 3 2>/dev/null
[ "$(cat file.txt)" = old ] || fail "a stopped Compute touched the output file"
for kind in "" --block --rtf; do
  "$reference" $kind 5 -7 20000 >expected.txt
  "${windows[@]}" $kind -o file.txt 5 -7 20000 || fail "-o $kind: status $?"
  cmp -s expected.txt file.txt || fail "-o $kind differs from the Linux output"
done
[ "$(ls -A | grep -c '^file.txt')" = 1 ] || fail "a temporary file was left: $(ls -A)"
# Devices are no files to replace.
# Once in about six runs under Wine, one of these ended with status 1 and no message at all,
# on a machine busy with other tests in the same Wine prefix; it has not been seen alone. Such a
# run is said, and the case is tried once more; a second miss fails.
for device in NUL con COM1 'lpt1.txt'; do
  expected="tarvolin-cli: Cannot replace \"$device\": it is not a regular file"
  for attempt in 1 2; do
    "${windows[@]}" -o "$device" 1 2 5 >/dev/null 2>err.txt
    status=$?
    [ "$status" = 1 ] && [ "$(crlf_to_lf err.txt)" = "$expected" ] && break
    if [ "$attempt" = 1 ] && [ "$status" = 1 ] && [ ! -s err.txt ]; then
      echo "NOTE: -o $device: status 1 without a message under Wine; trying once more"
      continue
    fi
    [ "$status" = 1 ] || fail "-o $device: status $status"
    [ "$(crlf_to_lf err.txt)" = "$expected" ] || fail "-o $device: $(cat -A err.txt)"
    break
  done
done

# A closed pipe ends it quietly, with the status a shell sees for SIGPIPE on Linux.
"${windows[@]}" 1 2 100000000 2>err.txt | head -c 100 >head.txt
status=${PIPESTATUS[0]}
[ "$status" = 141 ] || fail "closed pipe: status $status"
[ ! -s err.txt ] || fail "closed pipe: $(cat err.txt)"
[ "$(head -c 19 head.txt)" = "1, 2, 3, 5, 8, 13, " ] || fail "closed pipe: output $(cat head.txt)"

# Ctrl+C (Wine turns SIGINT into the console's Ctrl+C) while a file is written: the old file
# stays, the temporary file goes, and the program ends with STATUS_CONTROL_C_EXIT
# (0xC000013A, of which a POSIX shell sees the low byte).
printf 'before\n' >interrupted.txt
"${windows[@]}" -o interrupted.txt 1 2 2147483647 2>err.txt &
pid=$!
# Interrupted once the writing is well under way (some megabytes), however long Wine takes to
# start; the whole file would take minutes.
for _ in $(seq 3000); do
  written=$(find . -maxdepth 1 -name 'interrupted.txt.*' -size +4M | head -1)
  [ -n "$written" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
[ -n "$written" ] || fail "interrupted: no temporary file grew"
kill -INT $pid
wait $pid
status=$?
[ "$status" = $((0xC000013A & 0xff)) ] || fail "interrupted: status $status"
[ "$(cat interrupted.txt)" = before ] || fail "interrupted: the old file changed"
[ "$(ls -A | grep -c '^interrupted')" = 1 ] || fail "interrupted: left $(ls -A)"
[ ! -s err.txt ] || fail "interrupted: $(cat err.txt)"

[ $failures = 0 ] && echo "all Windows cli checks passed"
exit $((failures > 0))
