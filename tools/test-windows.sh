#!/usr/bin/env bash
# The Windows leg of the tests: installs the cross compilers and Wine, cross-builds in
# build-windows/ (tools/build-windows.sh, which says which Qt it uses) and runs that build's
# tests under Wine in a private Wine prefix: the GoogleTest programs of the engine, the layout,
# file replacement and the executables' resources, the QtTest programs of the text view, the
# RTF writer, the platform widgets and the windows (offscreen, as on Linux; what prints or
# reads files back with Linux programs stays Linux's), tarvolin-cli.exe against the Linux
# build's tarvolin-cli (built first in build/), tarvolin.exe in Xvfb with real input (saving,
# and printing to the CUPS queue of tools/start-print-spooler.sh), and the installer and the
# zip: installed, run and uninstalled.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh --windows
if [ ! -f build/CMakeCache.txt ]; then
  TARVOLIN_CONFIGURE_ONLY=1 ./tools/build.sh run >/dev/null
fi
cmake --build build --target tarvolin_cli -j"$(nproc)" >/dev/null
./tools/build-windows.sh -DTARVOLIN_TESTS=ON \
  "-DTARVOLIN_TEST_DIRS=engine;layout;textview;report;platform;ui;pictures;cli;e2e;packaging" \
  -DTARVOLIN_REFERENCE_CLI="$PWD/build/cli/tarvolin-cli"
# The window test prints through Wine to the CUPS queue the Linux tests use.
./tools/start-print-spooler.sh
ctest --test-dir build-windows --output-on-failure -j2 --timeout 600
