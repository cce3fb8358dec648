#!/usr/bin/env bash
# Configures and builds Tarvolin in build/. Arguments go to cmake's configure step.
# The tests and benchmarks are built only when their packages are there (see install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build -j"$(nproc)"
