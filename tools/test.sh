#!/usr/bin/env bash
# Installs what is missing, builds, starts the services the tests use (a CUPS spooler with a
# PDF-writing queue) and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/build.sh
./tools/start-print-spooler.sh
ctest --test-dir build --output-on-failure -j2 --timeout 600
