#!/usr/bin/env bash
# The Debian packages as a user gets them: CPack builds them from this build into a scratch
# folder. tarvolin-cli holds the command-line program and needs Qt Core alone (no Qt Gui or
# Widgets, no fonts); tarvolin holds the window program and depends on it; each has a -dbgsym
# package with the debug information. Their control fields carry the project's version and
# the dependencies read from the programs; lintian finds no error and no hardening remark,
# hardening-check passes both programs; nothing is installed under /etc/fonts; the files are
# where a desktop looks for them; and from the files unpacked with dpkg-deb the programs run
# (the command-line one, and the window one's --help and --version without a display) or at
# least find every library, and the metainfo agrees with the desktop entry and icons.
# Usage: package_test.sh <build dir> <project version> <1 when the command-line program is built>
set -euo pipefail
build=$1
version=$2
with_cli=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack could not build the packages"; }
gui=$scratch/out/tarvolin_${version}_amd64.deb
cli=$scratch/out/tarvolin-cli_${version}_amd64.deb
packages=("$gui")
[ "$with_cli" = 1 ] && packages+=("$cli")
for deb in "${packages[@]}"; do
  [ -f "$deb" ] || fail "no package $(basename "$deb"): $(ls "$scratch/out")"
  name=$(basename "$deb" | sed 's/_.*//')
  [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$(basename "$deb") is not named $name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$name's version $(dpkg-deb -f "$deb" Version), project $version"
  ls "$scratch/out/${name}-dbgsym_${version}_amd64."*deb >/dev/null 2>&1 || fail "no debug symbols package for $name: $(ls "$scratch/out")"
done

names_of() { tr , '\n' <<<"$1" | sed 's/^ *//; s/ .*//'; }
depends=$(dpkg-deb -f "$gui" Depends)
for dependency in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins fonts-wine \
  $([ "$with_cli" = 1 ] && echo tarvolin-cli); do
  names_of "$depends" | grep -qxF "$dependency" || fail "tarvolin's Depends lacks $dependency: $depends"
done
# Built on Qt's public interface alone: no Qt package is pinned to the exact version built with.
! tr , '\n' <<<"$depends" | grep -E '^ *(qt6-base-abi|libqt6[a-z0-9-]*) *\(= ' \
  || fail "tarvolin's Depends pins Qt's exact version: $depends"
if [ "$with_cli" = 1 ]; then
  depends=$(dpkg-deb -f "$cli" Depends)
  names_of "$depends" | grep -qxF libqt6core6 || fail "tarvolin-cli's Depends lacks libqt6core6: $depends"
  ! names_of "$depends" | grep -E '^(libqt6gui6|libqt6widgets6|libqt6printsupport6|qt6-qpa-plugins|qt6-base-abi|fonts-.*|fontconfig|libfontconfig1|tarvolin)$' \
    || fail "tarvolin-cli depends on graphical packages or fonts: $depends"
fi

echo "lintian:"
lintian --fail-on error --display-info "${packages[@]}" | tee "$scratch/lintian.log" \
  || fail "lintian finds errors in the packages"
! grep -E 'hardening|stack-protector|fortify|relro|bindnow|bind-now' "$scratch/lintian.log" \
  || fail "lintian finds the programs unhardened"

expected_gui=(
  usr/bin/tarvolin
  usr/share/man/man1/tarvolin.1.gz
  usr/share/applications/org.example.tarvolin.Tarvolin.desktop
  usr/share/metainfo/org.example.tarvolin.Tarvolin.metainfo.xml
  usr/share/doc/tarvolin/copyright
  usr/share/doc/tarvolin/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected_gui+=("usr/share/icons/hicolor/${size}x${size}/apps/tarvolin.png")
done
expected_cli=(usr/bin/tarvolin-cli usr/share/man/man1/tarvolin-cli.1.gz usr/share/doc/tarvolin-cli/copyright
  usr/share/doc/tarvolin-cli/changelog.gz)
check_contents() { # <package> <path>...
  local deb=$1
  shift
  dpkg-deb -c "$deb" >"$scratch/contents"
  for path in "$@"; do
    grep -q " \./$path\( -> .*\)\?$" "$scratch/contents" || fail "$(basename "$deb") lacks /$path"
  done
  # Everything belongs to root; nothing but a link is writable by group or others.
  awk '$2 != "root/root" || (substr($1, 1, 1) != "l" && (substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w")) { print; bad = 1 } END { exit bad }' \
    "$scratch/contents" || fail "files above have the wrong owner or permissions"
  # Fonts are the program's own business: nothing joins the machine's font configuration.
  ! grep -E ' \./(etc/fonts|usr/share/fontconfig)/' "$scratch/contents" \
    || fail "$(basename "$deb") changes the font configuration of every program"
}
check_contents "$gui" "${expected_gui[@]}"
if [ "$with_cli" = 1 ]; then
  check_contents "$cli" "${expected_cli[@]}"
  grep -q 'usr/bin/tarvolin$' "$scratch/contents" && fail "tarvolin-cli holds the window program"
fi

root=$scratch/root
for deb in "${packages[@]}"; do
  dpkg-deb -x "$deb" "$root"
done
desktop=$root/usr/share/applications/org.example.tarvolin.Tarvolin.desktop
desktop-file-validate "$desktop" || fail "the packaged desktop entry does not validate"
# The window's WM_CLASS is the program's name; the launcher says so, so that docks join them.
grep -qx 'StartupWMClass=tarvolin' "$desktop" || fail "the desktop entry does not name the window's class tarvolin"
appstreamcli validate-tree --no-net "$root" || fail "the unpacked tree does not validate as AppStream"
for program in tarvolin $([ "$with_cli" = 1 ] && echo tarvolin-cli); do
  file "$root/usr/bin/$program" | grep -q ", stripped" || fail "$program is not stripped"
  ldd "$root/usr/bin/$program" >"$scratch/ldd" || fail "ldd cannot read $program"
  ! grep "not found" "$scratch/ldd" || fail "$program misses libraries"
  zcat "$root/usr/share/man/man1/$program.1.gz" | grep -q '^\.TH' || fail "$program's man page is not a man page"
  # Control-flow protection (CET) cannot be had on Debian 12, whose C library start files
  # lack its mark (Debian's own /usr/bin/ls fails that item too); everything else must pass.
  hardening-check --nocfprotection "$root/usr/bin/$program" || fail "hardening-check finds $program unhardened"
done

# The window program answers --help and --version without a display.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
"${no_display[@]}" "$root/usr/bin/tarvolin" --version >"$scratch/version" 2>&1 \
  || fail "tarvolin --version without a display fails: $(cat "$scratch/version")"
[ "$(cat "$scratch/version")" = "tarvolin $version" ] || fail "tarvolin --version says: $(cat "$scratch/version")"
"${no_display[@]}" "$root/usr/bin/tarvolin" --help >"$scratch/help" 2>&1 \
  || fail "tarvolin --help without a display fails: $(cat "$scratch/help")"
grep -q -- '--version' "$scratch/help" && grep -q '^Usage: tarvolin' "$scratch/help" \
  || fail "tarvolin --help says: $(cat "$scratch/help")"

if [ "$with_cli" = 1 ]; then
  cli=$root/usr/bin/tarvolin-cli
  "$cli" --version >"$scratch/version" || fail "tarvolin-cli --version fails"
  grep -q "$version" "$scratch/version" || fail "tarvolin-cli --version says $(cat "$scratch/version"), not $version"
  # 1, 2 and length 4: the five terms 1, 2, 3, 5, 8.
  output=$("$cli" 1 2 4) || fail "tarvolin-cli 1 2 4 fails"
  [ "$output" = "1, 2, 3, 5, 8." ] || fail "tarvolin-cli 1 2 4 printed: $output"
  status=0
  "$cli" 1 2 3 >/dev/null 2>"$scratch/error" || status=$?
  [ "$status" = 1 ] && grep -q "^tarvolin-cli: " "$scratch/error" \
    || fail "tarvolin-cli 1 2 3 ended with status $status and said: $(cat "$scratch/error")"
fi
echo "The packages build, pass lintian and hardening-check and run from their unpacked files."
