#!/usr/bin/env bash
# The Debian package as a user gets it: CPack builds it from this build into a scratch
# folder; its control fields carry the project's version and the dependencies read from the
# programs; lintian finds no error; the files are where a desktop looks for them; and from
# the files unpacked with dpkg-deb the programs run (the command-line one) or at least find
# every library (the window one), and the metainfo agrees with the desktop entry and icons.
# Usage: package_test.sh <build dir> <project version> <1 when the command-line program is built>
set -euo pipefail
build=$1
version=$2
with_cli=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
deb=$scratch/out/tarvolin_${version}_amd64.deb
[ -f "$deb" ] || fail "no package tarvolin_${version}_amd64.deb: $(ls "$scratch/out")"

[ "$(dpkg-deb -f "$deb" Package)" = tarvolin ] || fail "the package is not named tarvolin"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), project $version"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr , '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for dependency in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins fonts-wine qt6-base-abi; do
  grep -qxF "$dependency" <<<"$names" || fail "Depends lacks $dependency: $depends"
done

echo "lintian:"
lintian --fail-on error --display-info "$deb" | tee "$scratch/lintian.log" \
  || fail "lintian finds errors in the package"

expected=(
  usr/bin/tarvolin
  usr/share/man/man1/tarvolin.1.gz
  usr/share/applications/org.example.tarvolin.Tarvolin.desktop
  usr/share/metainfo/org.example.tarvolin.Tarvolin.metainfo.xml
  usr/share/doc/tarvolin/copyright
  usr/share/doc/tarvolin/changelog.gz
  usr/share/fontconfig/conf.avail/50-tarvolin.conf
  etc/fonts/conf.d/50-tarvolin.conf
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tarvolin.png")
done
if [ "$with_cli" = 1 ]; then
  expected+=(usr/bin/tarvolin-cli usr/share/man/man1/tarvolin-cli.1.gz)
fi
dpkg-deb -c "$deb" >"$scratch/contents"
for path in "${expected[@]}"; do
  grep -q " \./$path\( -> .*\)\?$" "$scratch/contents" || fail "the package lacks /$path"
done
# Everything belongs to root; nothing but a link is writable by group or others.
awk '$2 != "root/root" || (substr($1, 1, 1) != "l" && (substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w")) { print; bad = 1 } END { exit bad }' \
  "$scratch/contents" || fail "files above have the wrong owner or permissions"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.example.tarvolin.Tarvolin.desktop" \
  || fail "the packaged desktop entry does not validate"
appstreamcli validate-tree --no-net "$root" || fail "the unpacked tree does not validate as AppStream"
for program in tarvolin $([ "$with_cli" = 1 ] && echo tarvolin-cli); do
  file "$root/usr/bin/$program" | grep -q ", stripped" || fail "$program is not stripped"
  ldd "$root/usr/bin/$program" >"$scratch/ldd" || fail "ldd cannot read $program"
  ! grep "not found" "$scratch/ldd" || fail "$program misses libraries"
  zcat "$root/usr/share/man/man1/$program.1.gz" | grep -q '^\.TH' || fail "$program's man page is not a man page"
done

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
echo "The package builds, passes lintian and runs from its unpacked files."
