#!/usr/bin/env bash
# tarvolin-cli's bash completion as bash uses it: installed by `cmake --install`, found by
# bash-completion's own loader by the command's name, then asked for candidates (a table of
# command lines and the words offered).
# Usage: completion_test.sh path/to/cmake build-dir
set -uo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$cmake" --install "$build" --component cli --prefix "$work/prefix" >/dev/null || fail "cmake --install failed"
installed="$work/prefix/share/bash-completion/completions/tarvolin-cli"
[ -f "$installed" ] || fail "not installed where bash-completion looks: $(find "$work/prefix" -type f)"

# Files for -o to offer.
mkdir -p "$work/files/sub dir"
touch "$work/files/seq.txt" "$work/files/seq.rtf"

# candidates WORDS...: the sorted words offered for the last word, one per line, from a
# bash that loads the completion through bash-completion's loader, which looks under each
# XDG_DATA_DIRS entry: only the prefix's copy can be found.
candidates() {
  XDG_DATA_DIRS="$work/prefix/share" BASH_COMPLETION_USER_DIR="$work/none" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion || exit 3
    __load_completion tarvolin-cli || exit 4
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    function=$(complete -p tarvolin-cli | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$function" tarvolin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort
  ' completion "$@"
}

expect() {
  local want=$1
  shift
  local got
  got=$(cd "$work/files" && candidates "$@")
  local status=$?
  [ $status = 0 ] || fail "$(printf '%q ' "$@"): bash ended with $status"
  [ "$got" = "$want" ] || fail "$(printf '%q ' "$@"): offered $(printf %q "$got"), expected $(printf %q "$want")"
}

nl=$'\n'
expect "--display" tarvolin-cli --di
expect "--lines" tarvolin-cli --li
expect "--help${nl}--help-all" tarvolin-cli --help
expect "all${nl}even${nl}odd" tarvolin-cli -d ""
expect "odd" tarvolin-cli --display o
expect "even" tarvolin-cli --display = e
expect "seq.rtf${nl}seq.txt" tarvolin-cli -o seq
expect "sub dir" tarvolin-cli --output su
expect "seq.rtf" tarvolin-cli --rtf -o seq.r
# A negative number is not an option, and after "--" all are numbers.
expect "" tarvolin-cli -1
expect "" tarvolin-cli '-$1'
expect "" tarvolin-cli -- -
expect "" tarvolin-cli 1 2

[ $failures = 0 ] && echo "all completion checks passed"
exit $((failures > 0))
