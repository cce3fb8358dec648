#!/usr/bin/env bash
# Starts a CUPS daemon (if none runs) with a queue that writes each job as a PDF, for the
# printing tests. Needs root, as the install script does.
set -euo pipefail
queue=TarvolinPDF

if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  mkdir -p /run/cups
  /usr/sbin/cupsd
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.1
  done
fi
lpstat -r | grep -q 'is running' || { echo "cupsd did not start" >&2; exit 1; }

if ! lpstat -p "$queue" >/dev/null 2>&1; then
  lpadmin -p "$queue" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
fi
lpadmin -d "$queue"
cupsenable "$queue"
cupsaccept "$queue"
