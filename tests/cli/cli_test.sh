#!/usr/bin/env bash
# tarvolin-cli run as a user runs it: a table of argument sets (each check's message and
# status, display options, output kinds, hex and signed texts, usage errors), output files,
# streaming under a memory limit, a closed pipe, a full file system, the progress line, the
# libraries it links and its man page.
# Usage: cli_test.sh path/to/tarvolin-cli expected-version
set -uo pipefail
cli=$1
version=$2
work=$(mktemp -d)
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted"
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# check STATUS STDOUT STDERR -- ARGS...: STDOUT and STDERR are exact, or "~text" for output
# that must contain text, or "^text" for output that must start with it.
matches() {
  local got=$1 want=$2
  case "$want" in
    "~"*) [[ "$got" == *"${want:1}"* ]] ;;
    "^"*) [[ "$got" == "${want:1}"* ]] ;;
    *) [[ "$got" == "$want" ]] ;;
  esac
}
check() {
  local status=$1 out=$2 err=$3
  shift 4
  "$cli" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  # $(...) drops final newlines: compare the bytes through printf %q instead
  local gotOut gotErr
  gotOut=$(cat "$work/out"; printf x)
  gotErr=$(cat "$work/err"; printf x)
  [ "$got" = "$status" ] || fail "$(printf '%q ' "$@"): status $got, expected $status"
  matches "${gotOut%x}" "$out" || fail "$(printf '%q ' "$@"): stdout $(printf %q "${gotOut%x}"), expected $(printf %q "$out")"
  matches "${gotErr%x}" "$err" || fail "$(printf '%q ' "$@"): stderr $(printf %q "${gotErr%x}"), expected $(printf %q "$err")"
}

p="tarvolin-cli: "
usage="^${p}"
# The window's checks in the window's order: the empty texts first, then the conversions
# (first to last), then the minimum length.
check 1 "" "${p}Please, input the first number to calculate the sequence"$'\n' -- "" "" ""
check 1 "" "${p}Please, input the second number to calculate the sequence"$'\n' -- x "" 5
check 1 "" "${p}Please, input a Sequence length with a minimum value of 4"$'\n' -- x y ""
check 1 "" "${p}'x' is not a valid integer value."$'\n' -- x y 3
check 1 "" "${p}'2 ' is not a valid integer value."$'\n' -- 1 "2 " 3
check 1 "" "${p}'99999999999' is not a valid integer value."$'\n' -- 1 2 99999999999
check 1 "" "${p}'é' is not a valid integer value."$'\n' -- 1 2 é
check 1 "" "${p}Minimum Sequence Length required is 4"$'\n' -- 1 2 3
check 1 "" "${p}Minimum Sequence Length required is 4"$'\n' -- 1 2 -4
# A message repeats an argument on one line: control characters and bytes that are not UTF-8
# escaped, and what is longer than a screen line cut around an ellipsis.
long=$(printf '%*s' 98000 '' | tr ' ' 7)
check 1 "" "${p}'a\nb\tc' is not a valid integer value."$'\n' -- 1 2 $'a\nb\tc'
check 1 "" "${p}'\xff\x01' is not a valid integer value."$'\n' -- $'\xff\x01' 2 5
check 1 "" "${p}'$(printf '%*s' 38 '' | tr ' ' 7)…$(printf '%*s' 9 '' | tr ' ' 7)' is not a valid integer value."$'\n' -- 1 2 "$long"
check 2 "" "${usage}unknown option '-\n'; usage: " -- $'-\n' 1 2 5
# Display options, hex and signed texts, wrap-around.
check 0 "1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144."$'\n' "" -- 1 2 10
check 0 "1, 3, 5."$'\n' "" -- -d odd 1 2 4
check 0 "2, 8."$'\n' "" -- --display=even 1 2 4
check 0 "1, 2, 3, 5, 8."$'\n' "" -- --display all 1 2 4
check 0 "16, 16, 32, 48, 80."$'\n' "" -- '$10' 0x10 " 4"
check 0 "-16, -3, -19, -22, -41."$'\n' "" -- -x10 -3 4
check 0 "-1, 2, 1, 3, 4."$'\n' "" -- '-$1' 2 '$4'
check 0 "2147483647, 1, -2147483648, -2147483647, 1."$'\n' "" -- 2147483647 1 4
check 0 "-5, -3, -8, -11, -19."$'\n' "" -- -- -5 -3 4
# The empty result: the result text "." alone, the marker in the block.
check 0 "."$'\n' "" -- -d odd 2 4 5
block_empty="Start of Fibonacci Sequence.
1st Number : 2
2nd Number : 4

Condition for the Sequence.
Sequence Length : 4
Odd result in Sequence only

Sequence generated result : 
No result to be diplayed.


"
check 0 "$block_empty" "" -- --block -d odd 2 4 4
check 0 "~1st Number : -\$1"$'\n'"2nd Number :  02"$'\n\n' "" -- -b -- '-$1' ' 02' 5
check 0 "~Standard Sequence"$'\n\n'"Sequence generated result : "$'\n'"-1, 2, 1, 3, 4, 7."$'\n\n\n' "" -- -b '-$1' 2 5
check 0 "^{\\rtf1\\ansi" "" -- --rtf 1 2 4
check 0 "~\\pard\\plain\\f0\\fs20 No result to be diplayed.\\par" "" -- -r -d odd 2 4 4
# One term per line for line tools: no separator, no full stop, nothing when none is selected.
check 0 "1"$'\n'"2"$'\n'"3"$'\n'"5"$'\n'"8"$'\n' "" -- --lines 1 2 4
check 0 "-3"$'\n'"1"$'\n'"-1"$'\n'"-3"$'\n' "" -- -l -d odd -3 1 5
check 0 "" "" -- -l -d odd 2 4 5
# Usage errors: status 2 and one line.
check 2 "" "${usage}" --
check 2 "" "${usage}" -- 1 2
check 2 "" "${usage}" -- 1 2 3 4
check 2 "" "${usage}" -- -z 1 2 5
check 2 "" "${usage}" -- -d some 1 2 5
check 2 "" "${usage}" -- -b -r 1 2 5
check 2 "" "${usage}" -- -l -r 1 2 5
check 2 "" "${usage}" -- -o
# Each says what is wrong: an unknown option is not a count of arguments, and a --display
# that took FIRST as its value is a wrong value, not missing numbers.
check 2 "" "^${p}unknown option '-x'; usage: " -- -x 1 2 5
check 2 "" "^${p}unknown option '--frobnicate'; usage: " -- --frobnicate 1 2 5
check 2 "" "^${p}the value of --display is missing or wrong: '1' (all, odd or even); usage: " -- --display 1 2 5
check 2 "" "^${p}missing value after '-d'; usage: " -- 1 2 5 -d
check 0 "^Usage: " "" -- -h
check 0 "~--display <which>" "" -- --help
check 0 "tarvolin-cli $version"$'\n' "" -- --version
check 0 "^Usage: " "" -- --help-all
for args in "" "1 2" "-z 1 2 5" "-d"; do
  # shellcheck disable=SC2086
  lines=$("$cli" $args 2>&1 >/dev/null | wc -l)
  [ "$lines" = 1 ] || fail "usage error for '$args' printed $lines lines"
done

# -o writes what standard output gets; the old file stays when a check stops.
printf 'old\n' >"$work/file.txt"
check 1 "" "~Minimum" -- -o "$work/file.txt" 1 2 3
[ "$(cat "$work/file.txt")" = old ] || fail "a stopped Compute touched the output file"
for kind in "" --block --rtf; do
  "$cli" $kind 5 -7 2000 >"$work/stdout.txt" || fail "stdout $kind"
  check 0 "" "" -- $kind -o "$work/file.txt" 5 -7 2000
  cmp -s "$work/stdout.txt" "$work/file.txt" || fail "-o $kind differs from standard output"
done
[ "$(ls -A "$work" | grep -c '^file.txt')" = 1 ] || fail "a temporary file was left: $(ls -A "$work")"
# A long result line is made in pieces side by side: it equals the report block's result
# line (made in one run) across the pieces' edges, for every display option, and so does
# --lines; a selection empty in every piece is "." alone.
for length in 65535 65536 131073 300000; do
  for which in all odd even; do
    line=$("$cli" -d $which 3 -8 $length)
    [ "$line" = "$("$cli" -b -d $which 3 -8 $length | sed -n '/^Sequence generated result/{n;p}')" ] ||
      fail "-d $which 3 -8 $length: the result line differs from the block's"
    [ "$("$cli" -l -d $which 3 -8 $length)" = "$(sed 's/, /\n/g; s/\.$//' <<<"$line")" ] ||
      fail "-l -d $which 3 -8 $length: the lines differ from the result line"
  done
done
check 0 "."$'\n' "" -- -d odd 2 4 300000
# --lines with -o and a display option: the same bytes as standard output.
"$cli" -l -d even 5 -7 2000 >"$work/stdout.txt" || fail "stdout --lines"
check 0 "" "" -- -l -d even -o "$work/file.txt" 5 -7 2000
cmp -s "$work/stdout.txt" "$work/file.txt" || fail "-o --lines differs from standard output"
# "-" is standard output, not a file of that name; ./- is one.
(cd "$work" && "$cli" -o - 1 2 4 >"$work/dash.out") || fail "-o -: status $?"
[ "$(cat "$work/dash.out")" = "1, 2, 3, 5, 8." ] || fail "-o -: stdout $(cat "$work/dash.out")"
[ ! -e "$work/-" ] || fail "-o - wrote a file named -"
(cd "$work" && "$cli" -o ./- 1 2 4) && [ "$(cat "$work/-")" = "1, 2, 3, 5, 8." ] || fail "-o ./- did not write ./-"
rm -f "$work/-"
# File names are bytes: each name that is not UTF-8 (bytes 0xFF and 0xFE, a surrogate written
# in UTF-8, an overlong form, a value past U+10FFFF) is written under the bytes given, each to
# a file of its own, none under a name changed to U+FFFD.
names=($'bad\xff\xfe.txt' $'bad\xfe\xff.txt' $'bad\xed\xa0\x80.txt' $'bad\xc0\xaf.txt' $'bad\xf4\x90\x80\x80.txt')
for i in "${!names[@]}"; do
  (cd "$work" && "$cli" -o "${names[$i]}" 1 2 $((i + 4)) 2>"$work/err") || fail "-o $(printf %q "${names[$i]}"): status $?, $(cat "$work/err")"
done
for i in "${!names[@]}"; do
  [ "$(cat "$work/${names[$i]}")" = "$("$cli" 1 2 $((i + 4)))" ] || fail "-o $(printf %q "${names[$i]}"): not written under its name"
done
[ "$(ls "$work" | grep -ac '^bad')" = ${#names[@]} ] && [ -z "$(ls "$work" | grep -a $'\xef\xbf\xbd')" ] ||
  fail "names that are not UTF-8 were changed: $(ls "$work" | grep -a '^bad' | od -c | head)"
rm -f "$work"/bad*
# A message shows such a name's bytes escaped.
check 1 "" "${p}Cannot create \"/nonexistent/bad\xff\xfe.txt\": No such file or directory"$'\n' -- -o $'/nonexistent/bad\xff\xfe.txt' 1 2 5
(cd "$work" && "$cli" -o $'f\xf0\x9f\x98\x80 \xc3\xa9.txt' 1 2 4) &&
  [ "$(cat "$work/"$'f\xf0\x9f\x98\x80 \xc3\xa9.txt')" = "1, 2, 3, 5, 8." ] || fail "a UTF-8 name was not written as it is"
# A kernel's file is refused for what it is, not as a missing file.
check 1 "" "${p}Cannot replace \"/proc/version\": it is in the kernel's proc file system"$'\n' -- -o /proc/version 1 2 5
mkfifo "$work/fifo"
check 1 "" "${p}Cannot replace \"$work/fifo\": it is not a regular file"$'\n' -- -o "$work/fifo" 1 2 5
[ -p "$work/fifo" ] || fail "the FIFO was replaced"
mkdir "$work/folder"
check 1 "" "~$work/folder" -- -o "$work/folder" 1 2 5
[ -d "$work/folder" ] || fail "the folder was replaced"

# Interrupted while writing a file: the old file stays, no temporary file is left (Qt may
# keep it unnamed until the rename), and the program ends by the signal.
printf 'before\n' >"$work/interrupted.txt"
"$cli" -o "$work/interrupted.txt" 1 2 2147483647 2>"$work/err" &
pid=$!
sleep 0.5 # well into the writing, which would take half a minute
kill -0 $pid || fail "the long write ended early"
kill -INT $pid
wait $pid
status=$?
[ "$status" = 130 ] || fail "interrupted: status $status"
[ "$(cat "$work/interrupted.txt")" = before ] || fail "interrupted: the old file changed"
[ "$(ls -A "$work" | grep -c '^interrupted')" = 1 ] || fail "interrupted: left $(ls -A "$work")"
[ ! -s "$work/err" ] || fail "interrupted: stderr $(cat "$work/err")"

# Streaming: an output five times the address space allowed still completes.
limit_kb=65536
bytes=$( (ulimit -v $limit_kb && "$cli" 1 2 30000000) | wc -c)
status=${PIPESTATUS[0]}
[ "$status" = 0 ] || fail "under ulimit -v $limit_kb: status $status"
[ "$bytes" -gt $((5 * limit_kb * 1024)) ] || fail "under ulimit -v: only $bytes bytes"

# A closed pipe ends it quietly, whether SIGPIPE is left as it is or ignored.
for how in default ignored; do
  if [ $how = ignored ]; then trap '' PIPE; fi
  "$cli" 1 2 100000000 2>"$work/err" | head -c 100 >"$work/head"
  status=${PIPESTATUS[0]}
  trap - PIPE
  [ "$status" = 0 ] || [ "$status" = 141 ] || fail "closed pipe, SIGPIPE $how: status $status"
  [ ! -s "$work/err" ] || fail "closed pipe, SIGPIPE $how: stderr $(cat "$work/err")"
  [ "$(head -c 19 "$work/head")" = "1, 2, 3, 5, 8, 13, " ] || fail "closed pipe: output $(cat "$work/head")"
done

# A full file system: the old file is kept, no temporary file is left, the error names
# the file.
fs="$work/small"
mkdir "$fs"
if mount -t tmpfs -o size=1m tarvolin-cli-test "$fs"; then
  mounted=$fs
  printf 'the earlier file\n' >"$fs/out.txt"
  check 1 "" "${p}Cannot write \"$fs/out.txt\": No space left on device"$'\n' -- -o "$fs/out.txt" 1 2 1000000
  [ "$(cat "$fs/out.txt")" = "the earlier file" ] || fail "full file system: the old file changed"
  [ "$(ls -A "$fs")" = out.txt ] || fail "full file system: left $(ls -A "$fs")"
  umount "$fs" && mounted=""
else
  fail "cannot mount a tmpfs (the test runs as root)"
fi
# A closed standard output is not some other descriptor that took its number: a bad file
# descriptor, status 1, for the output as for --help and --version (closed or full).
for args in "1 2 10" "--help" "--version"; do
  for to in closed full; do
    # shellcheck disable=SC2086
    if [ $to = closed ]; then "$cli" $args >&- 2>"$work/err"; else "$cli" $args >/dev/full 2>"$work/err"; fi
    status=$?
    cause="Bad file descriptor"
    [ $to = full ] && cause="No space left on device"
    [ "$status" = 1 ] && [ "$(cat "$work/err")" = "${p}write error on standard output: $cause" ] ||
      fail "$args to a $to standard output: status $status, $(cat "$work/err")"
  done
done
# With standard input and error closed as well, the output still goes where it should.
[ "$("$cli" 1 2 4 <&- 2>&-)" = "1, 2, 3, 5, 8." ] || fail "with standard input and error closed"
"$cli" 1 2 1000000 >/dev/full 2>"$work/err"
status=$?
[ "$status" = 1 ] || fail "writing to /dev/full: status $status"
[ "$(cat "$work/err")" = "${p}write error on standard output: No space left on device" ] ||
  fail "writing to /dev/full: $(cat "$work/err")"

# Progress: on a terminal while a file is written, never otherwise.
# 50000001 terms take well over the line's 0.2 s delay, even on an idle machine; a run that
# ends before the first update still closes with its totals.
script -qec "'$cli' -o '$work/long.txt' 1 2 50000000" /dev/null >"$work/terminal" </dev/null
grep -q "50000001 / 50000001 terms" "$work/terminal" || fail "no progress line on a terminal: $(head -c 300 "$work/terminal")"
tail -c 40 "$work/long.txt" | grep -q '\.$' || fail "the file written with progress is incomplete"
rm -f "$work/long.txt"
"$cli" -o "$work/long.txt" 1 2 50000000 2>"$work/err"
[ ! -s "$work/err" ] || fail "progress without a terminal: $(head -c 300 "$work/err")"

# No widget or GUI library, so it runs where no display is.
needed=$(readelf -d "$cli" | grep NEEDED)
grep -q "libQt6Core" <<<"$needed" || fail "does not link Qt Core: $needed"
if grep -qE "libQt6(Gui|Widgets|PrintSupport)" <<<"$needed"; then
  fail "links a GUI library: $needed"
fi
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$cli" 1 2 4 >/dev/null || fail "does not run without a display"

# The man page, generated at build time.
man="$(dirname "$cli")/tarvolin-cli.1"
grep -q '^\.TH TARVOLIN-CLI "1"' "$man" && grep -q 'display' "$man" || fail "man page $man missing or incomplete"
# Its EXAMPLES as --help lists them, one per line: each a line of its own once man lays it out.
rendered=$(groff -man -Tascii -P-cbou -rLL=200n "$man" 2>/dev/null | sed -n '/^EXAMPLES/,/^[A-Z]/p')
examples=$("$cli" --help | sed -n '/^Examples:/,$s/^  \(tarvolin-cli .*\)/\1/p')
[ "$(wc -l <<<"$examples")" -ge 3 ] || fail "--help lists no examples: $examples"
while IFS= read -r example; do
  grep -qxF "$example" <<<"$(sed 's/^ *//; s/ *$//' <<<"$rendered")" ||
    fail "man page: '$example' is not a line of its own in $(printf %q "$rendered")"
done <<<"$examples"

[ $failures = 0 ] && echo "all cli checks passed"
exit $((failures > 0))
