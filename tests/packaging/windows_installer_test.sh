#!/usr/bin/env bash
# The Windows installer and portable zip under Wine, in a Wine prefix of this test's own from
# which nothing outside it can be reached (no Z: drive, an empty WINEPATH, no Qt variables):
# a silent install into a folder of our choosing holds the build's programs and the zip's
# files; tarvolin-cli.exe runs from there as the Linux build does; tarvolin.exe opens its
# window in Xvfb and closes; Add/Remove Programs' key and the Start-menu entry are there; the
# silent uninstaller takes away every file, the entry and the keys. The zip, unpacked into a
# fresh folder, runs tarvolin-cli.exe too.
# Usage: windows_installer_test.sh INSTALLER.exe PORTABLE.zip VERSION LINUX-tarvolin-cli
#   BUILT-tarvolin.exe BUILT-tarvolin-cli.exe
set -euo pipefail
installer=$1 zip=$2 version=$3 reference=$4 built_gui=$5 built_cli=$6
here=$(cd "$(dirname "$0")" && pwd)
for package in "$installer" "$zip"; do
  [ -f "$package" ] || { echo "FAIL: $package is missing: tools/build-windows.sh makes it" >&2; exit 1; }
done
source "$here/../e2e/x_session.sh"
x_session_test_setup
export WINEPREFIX=$work/wine WINEDEBUG=-all
# No Mono or Gecko download offers, and no menu entries or file associations written into the
# home folder of the machine for the Start-menu entry the installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$work/home
mkdir -p "$HOME"
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH QT_STYLE_OVERRIDE
end_wine() {
  wineserver -k 2>/dev/null || true
  x_session_test_cleanup
}
trap end_wine EXIT
# Openbox closes the active window on Alt+F4, as a user would.
x_session_openbox_extra='<keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>'
x_session_start "$work" --wm || fail "no X server"
# The session asks Qt for xcb, Linux's platform; on Windows Qt picks its own.
unset QT_QPA_PLATFORM

wineboot --init >/dev/null 2>&1
wineserver -w
drive_c=$WINEPREFIX/drive_c
cp "$installer" "$drive_c/setup.exe"
mkdir "$drive_c/portable"
python3 -m zipfile -e "$zip" "$drive_c/portable"
# Z: is Wine's view of the whole Unix file system: without it the programs cannot reach the
# Qt and MinGW folders of this machine, only what was installed.
rm "$WINEPREFIX/dosdevices/z:"
cd "$drive_c"

# The registry as a Windows program reads it: the value of NAME under KEY, or nothing.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvolin'
start_menu_links() { find "$drive_c" -path '*/Start Menu/Programs/*' -iname '*.lnk' | sort; }

# Silent install into a folder of our own (/D comes last and takes the rest of the line).
wine 'C:\setup.exe' /S '/D=C:\Apps\Tarvolin' || fail "the installer ended with status $?"
target=$drive_c/Apps/Tarvolin
[ -f "$target/Uninstall.exe" ] || fail "no uninstaller in $(ls "$target" 2>&1)"
cmp -s "$built_gui" "$target/tarvolin.exe" || fail "the installed tarvolin.exe is not this build's: run tools/build-windows.sh"
cmp -s "$built_cli" "$target/tarvolin-cli.exe" || fail "the installed tarvolin-cli.exe is not this build's"
portable=$drive_c/portable/$(basename "$zip" .zip)
differences=$(diff -r -x Uninstall.exe "$target" "$portable" 2>&1) || fail "the installer and the zip differ: $differences"
# Qt's plugins are loaded by name, which only a run shows to be missing; check them here.
for plugin in platforms/qwindows.dll imageformats/qjpeg.dll; do
  [ -f "$target/$plugin" ] || fail "$plugin is not installed"
done

# tarvolin-cli.exe from the installed folder and from the unpacked zip, with nothing but what
# lies beside it, writes what the Linux build writes.
expected=$("$reference" 1 2 10)
for folder in 'C:\Apps\Tarvolin' 'C:\portable\'"$(basename "$zip" .zip)"; do
  got=$(wine "$folder\\tarvolin-cli.exe" 1 2 10 2>"$work/cli.err") ||
    fail "tarvolin-cli.exe in $folder: status $?: $(cat "$work/cli.err")"
  [ "$got" = "$expected" ] || fail "tarvolin-cli.exe in $folder wrote $got"
done

# Registered with Windows, for Add/Remove Programs.
[ "$(reg_value "$uninstall_key" DisplayName)" = Tarvolin ] || fail "DisplayName: $(wine reg query "$uninstall_key" 2>&1)"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "DisplayVersion: $(reg_value "$uninstall_key" DisplayVersion)"
[ "$(reg_value "$uninstall_key" Publisher)" = "The Tarvolin developers" ] || fail "Publisher: $(reg_value "$uninstall_key" Publisher)"
[ "$(reg_value "$uninstall_key" DisplayIcon)" = 'C:\Apps\Tarvolin\tarvolin.exe' ] ||
  fail "DisplayIcon: $(reg_value "$uninstall_key" DisplayIcon)"
[ "$(reg_value "$uninstall_key" UninstallString)" = '"C:\Apps\Tarvolin\Uninstall.exe"' ] ||
  fail "UninstallString: $(reg_value "$uninstall_key" UninstallString)"
# The Start-menu entry starts the installed window program.
link=$(start_menu_links | grep '/Tarvolin/Tarvolin\.lnk$') || fail "no Start-menu entry: $(start_menu_links)"
grep -aq 'C:\\Apps\\Tarvolin\\tarvolin\.exe' "$link" || fail "the Start-menu entry does not start tarvolin.exe"

# The installed window program opens its main window and closes on Alt+F4.
x_session_launch_wine 120 wine 'C:\Apps\Tarvolin\tarvolin.exe' ||
  fail "the installed tarvolin.exe showed no window: $(cat "$work/app.log")"
xdotool windowfocus --sync "$window"
xdotool key alt+F4
for _ in $(seq 1 60); do
  kill -0 $app_pid 2>/dev/null || break
  sleep 0.5
done
if kill -0 $app_pid 2>/dev/null; then fail "tarvolin.exe did not end on Alt+F4"; fi
app_pid=

# The silent uninstaller copies itself away and returns at once: its copy has finished when
# Wine has no process left.
wine 'C:\Apps\Tarvolin\Uninstall.exe' /S || fail "the uninstaller ended with status $?"
timeout 120 wineserver -w || fail "the uninstaller did not end"
[ ! -e "$target" ] || fail "left after uninstalling: $(cd "$target" && find . -mindepth 1)"
[ -z "$(start_menu_links | grep -i tarvolin)" ] || fail "Start-menu entries left: $(start_menu_links)"
[ -z "$(find "$drive_c" -path '*/Start Menu/*' -iname 'tarvolin' 2>/dev/null)" ] || fail "the Start-menu folder is left"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstall key is left"; fi
if wine reg query 'HKLM\Software\The Tarvolin developers' >/dev/null 2>&1; then
  fail "the installer's own key is left: $(wine reg query 'HKLM\Software\The Tarvolin developers' /s 2>&1)"
fi
echo "the Windows installer, its uninstaller and the zip work"
