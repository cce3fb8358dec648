#!/usr/bin/env bash
# Configures and builds Tarvolin in build/. Arguments go to cmake's configure step.
# The tests and benchmarks are built when the packages of install-deps.sh --tests are there,
# unless -DTARVOLIN_TESTS=OFF is given (run.sh gives it); -DTARVOLIN_REQUIRE_TESTS=ON (test.sh
# gives it) makes a missing one an error.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build -j"$(nproc)"
