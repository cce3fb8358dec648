#!/usr/bin/env bash
# Builds the Debian package build/tarvolin_<version>_amd64.deb with CPack: installs what
# building and packaging need, builds in build/ (what is built there already is reused) and
# packs the programs with everything cmake --install installs. Install it with
#   apt install ./build/tarvolin_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
./tools/build.sh
cd build
cpack
ls -1 "$PWD"/tarvolin_*.deb
