#!/usr/bin/env bash
# Configures and builds Tarvolin in build/. Arguments go to cmake's configure step.
# The tests and benchmarks are built unless -DTARVOLIN_TESTS=OFF is given (run.sh gives it);
# they need the packages of install-deps.sh --tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build -j"$(nproc)"
