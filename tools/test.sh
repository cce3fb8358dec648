#!/usr/bin/env bash
# Installs what building and testing need, checks the formatting and the includes, builds
# with warnings as errors (the configuration run.sh builds too), starts the services the
# tests use (a CUPS spooler with a PDF-writing queue, which the tests name; the default
# printer stays as it is) and runs every test through ctest; then the Windows leg
# (tools/test-windows.sh): the Windows build cross-compiled and its tests run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh --tests
./tools/check-format.sh
./tools/check-includes.sh
./tools/build.sh test
./tools/start-print-spooler.sh
ctest --test-dir build --output-on-failure -j2 --timeout 600
./tools/test-windows.sh
