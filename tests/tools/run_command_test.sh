#!/usr/bin/env bash
# The run command installs only what building and running take, and the program configures
# without any test package: GoogleTest and Google Benchmark are hidden from CMake here.
# Usage: run_command_test.sh <source dir>
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

run_packages=$("$source_dir/tools/install-deps.sh" --list)
test_packages=$("$source_dir/tools/install-deps.sh" --tests --list)
for p in libgtest-dev libbenchmark-dev clang-format xvfb openbox xdotool unrtf poppler-utils \
  libreoffice-writer-nogui cups printer-driver-cups-pdf binutils-mingw-w64-x86-64; do
  grep -qx "$p" <<<"$run_packages" && fail "the run command installs the test package $p"
  grep -qx "$p" <<<"$test_packages" || fail "the test command does not install $p"
done
for p in cmake g++ qt6-base-dev fonts-wine help2man; do
  grep -qx "$p" <<<"$run_packages" || fail "the run command does not install $p"
done

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$source_dir" -B "$build" -DTARVOLIN_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log" >&2; fail "the program does not configure without the test packages"; }
grep -q "tarvolin:" "$build/Makefile" || fail "the configured tree has no tarvolin target"
grep -q "tarvolin_cli:" "$build/Makefile" || fail "the configured tree has no tarvolin_cli target"
echo "The run command's packages and configuration need no test package."
