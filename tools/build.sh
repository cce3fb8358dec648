#!/usr/bin/env bash
# Configures and builds Tarvolin in build/ for one of the commands:
#   build.sh run      the two programs (run.sh)
#   build.sh test     everything, the tests and benchmarks required (test.sh)
#   build.sh package  everything there is the packages for (package.sh)
# All three share one configuration (Release, Debian's build flags, warnings as errors), so
# that after any of them the others rebuild nothing that is built already. Further
# arguments go to cmake's configure step. TARVOLIN_BUILD_DIR names another build folder;
# TARVOLIN_CONFIGURE_ONLY=1 stops after configure.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
shift || true
targets=()
case "$mode" in
  run) require=OFF targets=(--target tarvolin tarvolin_cli) ;;
  test) require=ON ;;
  package) require=OFF ;;
  *) echo "usage: $0 run|test|package [cmake option...]" >&2; exit 2 ;;
esac
build=${TARVOLIN_BUILD_DIR:-build}
if [ -e "$build" ] && [ ! -w "$build" ]; then
  echo "build.sh: $build/ belongs to $(stat -c %U "$build") and $(id -un) cannot write to it:" \
    "remove it as its owner, or build as $(stat -c %U "$build")." >&2
  exit 1
fi
# The compiler cache, where there is one: a build in a fresh clone or folder compiles only
# what changed since any earlier build on this machine. Paths are hashed relative to the tree.
launcher=()
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi
# Configure's output is shown: it names in one line what the tests are missing.
cmake -S . -B "$build" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_TESTS=ON -DTARVOLIN_WERROR=ON \
  -DTARVOLIN_REQUIRE_TESTS="$require" "$@"
[ "${TARVOLIN_CONFIGURE_ONLY:-}" = 1 ] && exit 0
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
