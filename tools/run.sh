#!/usr/bin/env bash
# Installs what building and running need, builds, and starts Tarvolin on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
./tools/build.sh -DTARVOLIN_TESTS=OFF
exec ./build/ui/tarvolin
