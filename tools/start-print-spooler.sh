#!/usr/bin/env bash
# Starts a CUPS daemon (if none runs) with a queue TarvolinPDF that writes each job as a PDF,
# for the printing tests, which print to that queue by name. The machine's default printer is
# left as it is. Starting the daemon and adding the queue need root (sudo is used when this
# runs as a normal user); once both are there, nothing does.
set -euo pipefail
queue=TarvolinPDF
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)

if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  "${as_root[@]}" mkdir -p /run/cups
  "${as_root[@]}" /usr/sbin/cupsd
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.1
  done
fi
lpstat -r | grep -q 'is running' || { echo "cupsd did not start" >&2; exit 1; }

if ! lpstat -p "$queue" >/dev/null 2>&1; then
  "${as_root[@]}" lpadmin -p "$queue" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
fi
if ! lpstat -p "$queue" | grep -q 'enabled' || ! lpstat -a "$queue" | grep -q 'accepting requests'; then
  "${as_root[@]}" cupsenable "$queue"
  "${as_root[@]}" cupsaccept "$queue"
fi
