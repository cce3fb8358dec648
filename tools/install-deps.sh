#!/usr/bin/env bash
# Installs the Debian packages Tarvolin needs: by default what building and running take;
# with --tests also what the tests, the benchmarks and the format check use; with --windows
# what the Windows build and its tests under Wine use. --list prints the packages instead of
# installing them. Safe to run again: apt-get skips what is there.
set -euo pipefail

tests=false
windows=false
list=false
for arg in "$@"; do
  case "$arg" in
    --tests) tests=true ;;
    --windows) windows=true ;;
    --list) list=true ;;
    *) echo "usage: $0 [--tests] [--windows] [--list]" >&2; exit 2 ;;
  esac
done

packages=(
  # build
  cmake g++ make pkg-config
  # the Debian package (tools/package.sh): CPack computes its dependencies with dpkg-shlibdeps
  # and finds the programs with file
  dpkg-dev file
  # the command-line program's man page, generated from its --help; bash-completion says
  # where its completion goes (and its loader finds it in the test)
  help2man bash-completion
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  # fonts: a Tahoma-compatible face and Wine's MS Sans Serif replacement, which the window
  # program loads from fonts-wine's folder itself
  fonts-wine
)

if $tests; then
  packages+=(
    libgtest-dev libbenchmark-dev clang-format
    # the start-up benchmark watches the first drawing into a window through X DAMAGE
    libxcb-damage0-dev
    # a real X server with a window manager and real input
    xvfb xauth openbox xdotool x11-utils xclip
    # window dumps (xwd) to check what a window shows
    x11-apps
    # keyboard layouts with dead keys, and the compose tables Qt's input context reads
    x11-xkb-utils xkb-data libx11-data
    # RTF and PDF readers, a print spooler
    unrtf poppler-utils
    # a second RTF reader: paragraphs, line breaks and exact sizes that unrtf blurs
    libreoffice-writer-nogui
    cups cups-client cups-bsd cups-ipp-utils printer-driver-cups-pdf
    # the Windows resource script is compiled by the MinGW resource compiler
    binutils-mingw-w64-x86-64
    # the package's checks: desktop entry, AppStream metainfo, Debian policy, hardening of
    # the programs; the reproducibility check builds twice through the compiler cache
    desktop-file-utils appstream lintian devscripts ccache
    # what a screen reader sees: the accessibility bus, a private D-Bus session and AT-SPI's
    # Python binding, to read the pane back and to benchmark with the bus on
    at-spi2-core dbus-daemon python3-pyatspi gir1.2-atspi-2.0
  )
fi

if $windows; then
  packages+=(
    # the MinGW-w64 compilers with POSIX threads (their libstdc++ has std::thread), windres,
    # Ninja; GoogleTest's source, compiled with them
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 ninja-build googletest
    # the Windows programs and tests run under Wine
    wine wine64
    # the Windows installer (CPack's NSIS generator runs makensis); the portable zip is CPack's own
    nsis
    # the window's test under Wine, as in --tests: a real X server with a window manager and
    # real input, the print spooler with its PDF queue, and PDF and job readers
    xvfb xauth openbox xdotool x11-utils x11-apps xclip
    cups cups-client cups-bsd cups-ipp-utils printer-driver-cups-pdf poppler-utils
  )
fi

if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Only installing needs root: as a normal user with everything there, nothing is asked.
as_root=()
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null; then
    as_root=(sudo)
  else
    as_root=(false)
  fi
fi
command_line="$0 $*"
run_as_root() {
  "${as_root[@]}" "$@" || {
    echo "install-deps.sh: '$*' needs root: run  su -c '$command_line'  (or sudo) once, then build as yourself." >&2
    exit 1
  }
}

if [ ${#missing[@]} -gt 0 ]; then
  run_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# An earlier version of this script added fonts-wine's folder to fontconfig for every program
# of the machine; the program now loads the faces it needs itself. Take the snippet away.
old_conf=/etc/fonts/conf.d/50-tarvolin-wine-fonts.conf
if [ -e "$old_conf" ]; then
  run_as_root rm -f "$old_conf"
  run_as_root fc-cache -f
fi
