#!/usr/bin/env bash
# tarvolin.exe under Wine in a real X server with a window manager and real X input: the main
# window opens titled "Tarvolin", a Compute typed and clicked shows its block in the pane (read
# back from a window dump and through the clipboard), Save through Wine's own save dialog
# writes the bytes the Linux build writes for the same pane, Print through Wine's own print
# dialog sends one job of two copies titled "Fibonacci Sequence" through Wine's spooler to the
# CUPS queue TarvolinPDF (tools/start-print-spooler.sh), whose PDF holds the pane's text once,
# and the About box opens and closes.
# Usage: windows_window_test.sh LINUX-TARVOLIN-CLI COMMAND-THAT-RUNS-THE-EXE...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The Linux build's tarvolin-cli: its --rtf output is what the Linux window's Save writes for
# a pane holding one Compute's block (tests/cli/save_equality_test.cpp).
reference_cli=$1
shift
source "$here/x_session.sh"
x_session_test_setup
# A Wine prefix of this test's own: Wine's desktop process of a shared prefix stays tied to the
# X server it first met, which a test before this one may already have ended.
export TARVOLIN_WINEPREFIX=$work/wine
end_wine() {
  WINEPREFIX=$TARVOLIN_WINEPREFIX wineserver -k 2>/dev/null || true
  x_session_test_cleanup
}
trap end_wine EXIT
x_session_start "$work" --wm || fail "no X server"

# Wine first makes the prefix: a longer wait than for the Linux program.
x_session_launch_wine 240 "$@" ||
  fail "the main window did not appear: $(cat "$work/app.log")"
xdotool windowfocus --sync "$window"
sleep 0.5

# The dark pixels of the result pane's inside (client coordinates, as on Linux).
pane_ink() {
  xwd -silent -id "$window" >"$work/window.xwd"
  python3 "$here/pane_ink.py" "$work/window.xwd" 140 18 400 250
}
[ "$(pane_ink)" = 0 ] || fail "the pane should start blank"
# The field labels end inside their group: the last columns before its edge stay blank (text
# measured wider than the layout's widths, as Wine's Tahoma hinted through GDI is, runs into
# them).
label_edge_ink=$(python3 "$here/pane_ink.py" "$work/window.xwd" 125 21 3 60)
[ "$label_edge_ink" = 0 ] || fail "the field labels are cut at their group's edge ($label_edge_ink dark pixels there)"

# The length field is the third tab stop; tabbing in selects its text, so typing replaces it.
xdotool key Tab Tab
xdotool type --delay 50 -- 10
xdotool mousemove --window "$window" 54 297 click 1
ink=0
for _ in $(seq 1 60); do
  sleep 0.5
  ink=$(pane_ink)
  [ "$ink" -gt 500 ] && break
done
[ "$ink" -gt 500 ] || fail "the pane shows no block after the Compute ($ink dark pixels)"
# The pane's text through the clipboard, which Wine shares with X.
xdotool mousemove --window "$window" 300 100 click 1
xdotool key ctrl+a ctrl+c
: >"$work/pane.txt"
for _ in $(seq 1 40); do
  sleep 0.25
  timeout 10 xclip -o -selection clipboard >"$work/pane.txt" 2>/dev/null || true
  [ -s "$work/pane.txt" ] && break
done
grep -q '^Sequence Length : 10' "$work/pane.txt" || fail "the block has no length line: $(head -c 300 "$work/pane.txt")"
grep -q '^1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144\.' "$work/pane.txt" ||
  fail "the block has no result line: $(head -c 300 "$work/pane.txt")"

# Save: Wine's save dialog opens with its file name field focused; a full Windows path typed
# there and Enter save at once.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# A dialog over the main window: the window manager makes it the active window once it shows
# (Wine's save dialog has no title to search for).
dialog_over_main() {
  local id
  for _ in $(seq 1 120); do
    id=$(xdotool getactivewindow 2>/dev/null || true)
    if [ -n "$id" ] && [ "$id" != "$window" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
      echo "$id"
      return 0
    fi
    sleep 0.25
  done
  return 1
}
xdotool mousemove --window "$window" 364 297 click 1
save_dialog=$(dialog_over_main) || fail "the save dialog did not appear"
sleep 0.5
xdotool type --delay 20 -- "$(windows_path "$work/saved.rtf")"
xdotool key Return
# The file takes its name only once it is complete (it is written beside it and renamed).
for _ in $(seq 1 40); do
  [ -s "$work/saved.rtf" ] && break
  sleep 0.25
done
[ -s "$work/saved.rtf" ] || fail "Save wrote no file"
for _ in $(seq 1 40); do
  xwininfo -id "$save_dialog" 2>/dev/null | grep -q IsViewable || break
  sleep 0.25
done
"$reference_cli" --rtf -- 1 2 10 >"$work/reference.rtf" || fail "the Linux tarvolin-cli failed"
cmp "$work/saved.rtf" "$work/reference.rtf" ||
  fail "Save under Wine differs from the Linux build's: $(head -c 300 "$work/saved.rtf")"

# Print: Wine lists the CUPS queues as its printers, and its print dialog opens on the default
# one; two copies are asked for there, and OK prints all pages. The job is found among those
# the spooler did not list before. The copies are the spooler's: the page is sent once.
lpstat -r 2>/dev/null | grep -q 'is running' || fail "no CUPS daemon (tools/start-print-spooler.sh)"
jobs_before=$(lpstat -W all -o TarvolinPDF | awk '{ print $1 }')
xdotool mousemove --window "$window" 283 297 click 1
print_dialog=$(dialog_over_main) || fail "the print dialog did not appear"
[ "$(xdotool getwindowname "$print_dialog")" = Print ] || fail "the print dialog is not titled Print"
sleep 0.5
# The number of copies, in the dialog's Copies group.
xdotool mousemove --window "$print_dialog" 372 177 click --repeat 2 1
xdotool key ctrl+a BackSpace
xdotool type -- 2
xdotool key Return
job=
for _ in $(seq 1 240); do
  job=$(lpstat -W completed -o TarvolinPDF | awk '{ print $1 }' | grep -vxF -e "$jobs_before" -e '' | head -n1 || true)
  [ -n "$job" ] && break
  sleep 0.25
done
[ -n "$job" ] || fail "no job completed on TarvolinPDF after Print: $(lpstat -W all -o TarvolinPDF | tail -n 3)"
id=${job##*-}
attributes=$(ipptool -d "job_id=$id" ipp://localhost/printers/TarvolinPDF "$here/../ui/job_attributes.test")
grep -Eq '^Fibonacci Sequence +2 +completed' <<<"$attributes" || fail "the job's attributes: $attributes"
pdf=
for _ in $(seq 1 40); do
  pdf=$(find "$HOME/PDF" -name "*-job_$id.pdf" 2>/dev/null | head -n1)
  [ -n "$pdf" ] && break
  sleep 0.25
done
[ -n "$pdf" ] || fail "cups-pdf wrote no PDF for job $id"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
[ "$pages" = 1 ] || fail "the job has $pages pages, not 1"
pdftotext -layout "$pdf" "$work/printed.txt"
grep -Eq '^ *Sequence Length : 10 *$' "$work/printed.txt" || fail "the printed page: $(head -c 300 "$work/printed.txt")"
grep -Eq '^ *1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144\. *$' "$work/printed.txt" ||
  fail "the printed page has no result line: $(head -c 300 "$work/printed.txt")"

# The About button, then its OK button.
xdotool mousemove --window "$window" 445 297 click 1
about=$(timeout 30 xdotool search --sync --onlyvisible --name '^About$' | head -n1) || fail "the About box did not appear"
xdotool mousemove --window "$about" 139 197 click 1
for _ in $(seq 1 40); do
  xdotool search --onlyvisible --name '^About$' >/dev/null || break
  sleep 0.25
done
if xdotool search --onlyvisible --name '^About$' >/dev/null; then fail "OK did not close the About box"; fi
echo "the window program works under Wine"
