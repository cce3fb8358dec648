#!/usr/bin/env bash
# Builds the Debian packages with CPack: installs what building and packaging need, builds in
# build/ (in the configuration of the run and test commands: what is built there is reused)
# and packs
#   build/tarvolin-cli_<version>_amd64.deb  the command-line program (needs Qt Core only)
#   build/tarvolin_<version>_amd64.deb      the window program, which depends on the first
# and their -dbgsym packages (.ddeb) with the debug information. Install them with
#   apt install ./build/tarvolin_*.deb ./build/tarvolin-cli_*.deb
# Packing takes the time of the last commit for every file, so that two builds of one commit
# give the same packages.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
./tools/build.sh package
cd build
cpack
ls -1 "$PWD"/tarvolin*.deb "$PWD"/tarvolin*.ddeb
