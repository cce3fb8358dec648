#!/usr/bin/env bash
# Provides Qt 6.4.2 for 64-bit Windows (MinGW-w64) and prints its prefix on the last line.
#
# - TARVOLIN_QT_WINDOWS=<prefix> set: that prefix is used as it is (nothing is unpacked or built).
# - Otherwise the prefix lives in the cache folder (TARVOLIN_CACHE, default ~/.cache/tarvolin) as
#   qt-6.4.2-mingw64/, with a stamp file naming the Qt source and the options it was made with.
#   When the stamp matches, nothing is done.
# - It is made from the shared archive ../shared/qt-windows/qt-6.4.2-mingw64.tar.xz (beside the
#   repository) when that is there and its checksum matches; the archive holds a prefix built by
#   exactly the steps below.
# - Without the archive, Qt is built here from Debian's own source package of qt6-base (the
#   same Qt as the Linux build), which takes over an hour on two cores. Nothing prebuilt is ever
#   downloaded.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

if [ -n "${TARVOLIN_QT_WINDOWS:-}" ]; then
  if [ ! -f "$TARVOLIN_QT_WINDOWS/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    echo "TARVOLIN_QT_WINDOWS=$TARVOLIN_QT_WINDOWS is not a Qt prefix (no lib/cmake/Qt6/Qt6Config.cmake)" >&2
    exit 1
  fi
  echo "Qt for Windows: $TARVOLIN_QT_WINDOWS (from TARVOLIN_QT_WINDOWS)" >&2
  echo "$TARVOLIN_QT_WINDOWS"
  exit 0
fi

qt_version=6.4.2
source_version=6.4.2+dfsg-10
archive=${TARVOLIN_QT_WINDOWS_ARCHIVE:-$here/../shared/qt-windows/qt-$qt_version-mingw64.tar.xz}
# The archive's checksum, as its README gives it; kept here so that a changed archive is refused.
archive_sha256=f3b74cfa56c403cd300245c50dd01a5a1fbd663c9a44d438b232593a420a8795
cache=${TARVOLIN_CACHE:-$HOME/.cache/tarvolin}
prefix=$cache/qt-$qt_version-mingw64
stamp_file=$prefix/.tarvolin-stamp

qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DINPUT_openssl=no
)
# What the prefix is made of; the same whether it was unpacked or built here. Bump the recipe
# line when the edits below change.
stamp="qt6-base $source_version for x86_64-w64-mingw32 (posix threads)
options: ${qt_options[*]}
recipe: 1 (no Wintab; dynamicgl only with OpenGL)"

if [ -f "$stamp_file" ] && [ "$(cat "$stamp_file")" = "$stamp" ]; then
  echo "Qt for Windows: $prefix (up to date)" >&2
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# Everything is made in a scratch folder beside the prefix and moved into place at the end,
# so that an interrupted run leaves no half prefix with a stamp.
scratch=$(mktemp -d "$cache/qt-windows.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

unpack_archive() {
  echo "Qt for Windows: checking $archive" >&2
  local sum
  sum=$(sha256sum "$archive" | cut -d' ' -f1)
  if [ "$sum" != "$archive_sha256" ]; then
    echo "Qt for Windows: $archive has sha256 $sum, expected $archive_sha256: not used" >&2
    return 1
  fi
  tar -xJf "$archive" -C "$scratch" --no-same-owner --no-same-permissions
  if [ ! -f "$scratch/qt-$qt_version-mingw64/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    echo "Qt for Windows: $archive does not hold qt-$qt_version-mingw64/" >&2
    return 1
  fi
}

build_from_source() {
  echo "Qt for Windows: building qt6-base $source_version from Debian's source (over an hour)" >&2
  for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres ninja /usr/lib/qt6/libexec/moc dpkg-source; do
    command -v "$tool" >/dev/null || {
      echo "Qt for Windows: $tool is missing (./tools/install-deps.sh --windows installs it)" >&2
      exit 1
    }
  done
  # A private apt configuration with a deb-src entry for the system's own suites: the
  # system's sources are not touched. apt checks the source against the suites' signed
  # Release files with the system's keys.
  local apt=$scratch/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat >"$apt/sources.list" <<EOF
deb-src http://deb.debian.org/debian $suite main
deb-src http://deb.debian.org/debian $suite-updates main
deb-src http://deb.debian.org/debian-security $suite-security main
EOF
  local apt_options=(
    -o "Dir::Etc::sourcelist=$apt/sources.list" -o "Dir::Etc::sourceparts=$apt/sources.list.d"
    -o "Dir::State::lists=$apt/lists" -o "Dir::Cache=$apt/cache"
  )
  apt-get "${apt_options[@]}" update -qq
  (cd "$scratch" && apt-get "${apt_options[@]}" source --download-only "qt6-base=$source_version")
  tar -xJf "$scratch"/qt6-base_${qt_version}+dfsg.orig.tar.xz -C "$scratch"
  local src=$scratch/qtbase-everywhere-src-$qt_version
  local windows=$src/src/plugins/platforms/windows
  # Debian's source leaves out the optional Wintab header; the Windows plugin takes pen input
  # through pointer messages anyway, so its Wintab path is compiled out.
  sed -i 's/^#if QT_CONFIG(tabletevent)/#if 0/' "$windows/qwindowscontext.cpp"
  perl -0pi -e 's/#if QT_CONFIG\(tabletevent\)(\s*\n#\s*include "qwindowstabletsupport\.h")/#if 0$1/' \
    "$windows/qwindowspointerhandler.cpp"
  { echo '#if 0'; cat "$windows/qwindowstabletsupport.cpp"; echo '#endif'; } >"$scratch/tablet.cpp"
  mv "$scratch/tablet.cpp" "$windows/qwindowstabletsupport.cpp"
  # With OpenGL off, Qt 6.4.2 still marks dynamicgl on, which the plugin cannot compile.
  sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' "$windows/qwindowswindow.cpp"
  # The toolchain file lives in the prefix, so that Qt's own toolchain file finds it wherever
  # the prefix is moved to.
  local out=$scratch/qt-$qt_version-mingw64
  mkdir -p "$out"
  cp "$here/cmake/mingw-w64-x86_64.cmake" "$out/mingw-w64-x86_64.cmake"
  cmake -G Ninja -S "$src" -B "$scratch/build" -DCMAKE_TOOLCHAIN_FILE="$out/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$out" "${qt_options[@]}"
  cmake --build "$scratch/build" --parallel "${TARVOLIN_JOBS:-2}"
  cmake --install "$scratch/build"
}

if [ -f "$archive" ] && unpack_archive; then
  :
else
  rm -rf "$scratch/qt-$qt_version-mingw64"
  build_from_source
fi

printf '%s\n' "$stamp" >"$scratch/qt-$qt_version-mingw64/.tarvolin-stamp"
rm -rf "$prefix"
mv "$scratch/qt-$qt_version-mingw64" "$prefix"
echo "Qt for Windows: $prefix (made now)" >&2
echo "$prefix"
