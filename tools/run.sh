#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarvolin on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/build.sh
exec ./build/ui/tarvolin
