#!/usr/bin/env bash
# Installs what building and running need, builds, and starts Tarvolin on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
# Programs only, also in a build folder that the test command configured before.
./tools/build.sh -DTARVOLIN_TESTS=OFF -DTARVOLIN_REQUIRE_TESTS=OFF
exec ./build/ui/tarvolin
