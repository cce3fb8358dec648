#!/usr/bin/env bash
# The test command's print spooler adds its queue TarvolinPDF and leaves the machine's default
# printer as it was: another queue made the default first stays the default.
# Usage: print_spooler_test.sh <source dir>
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
probe=TarvolinDefaultProbe
# Changing the default printer for the probe takes root.
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to set a default printer"; exit 77; }

"$source_dir/tools/start-print-spooler.sh" || fail "start-print-spooler.sh fails"
before=$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
restore() {
  lpadmin -x "$probe" 2>/dev/null || true
  if [ -n "$before" ]; then lpadmin -d "$before"; fi
}
trap restore EXIT
lpadmin -p "$probe" -E -v file:/dev/null
lpadmin -d "$probe"

"$source_dir/tools/start-print-spooler.sh" || fail "start-print-spooler.sh fails a second time"
lpstat -p TarvolinPDF | grep -q enabled || fail "the queue TarvolinPDF is not there and enabled"
after=$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
[ "$after" = "$probe" ] || fail "the default printer was $probe and is now ${after:-none}"
echo "The print spooler adds TarvolinPDF and keeps the default printer."
