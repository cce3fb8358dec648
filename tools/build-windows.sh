#!/usr/bin/env bash
# Cross-builds Tarvolin for 64-bit Windows in build-windows/: one CMake tree, Release, warnings
# as errors, with Debian's MinGW-w64 (cmake/mingw-w64-x86_64.cmake) and the Windows Qt of
# tools/build-qt-windows.sh (TARVOLIN_QT_WINDOWS=<prefix> names another). Arguments go to
# cmake's configure step. Then packs, with CPack (packaging/windows/), the installer
# build-windows/tarvolin-<version>-win64.exe (NSIS) and the portable
# build-windows/tarvolin-<version>-win64.zip. The build's tests run under Wine:
# tools/test-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
qt=$(./tools/build-qt-windows.sh | tail -n 1)
echo "Windows build with Qt from $qt"
# The compiler cache where there is one, as in build.sh.
launcher=()
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi
cmake -S . -B build-windows -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$PWD/tools/wine-run.sh;$qt" "$@" >/dev/null
cmake --build build-windows -j"${TARVOLIN_JOBS:-$(nproc)}"
(cd build-windows && cpack >/dev/null)
ls -1 "$PWD"/build-windows/tarvolin-*-win64.exe "$PWD"/build-windows/tarvolin-*-win64.zip
