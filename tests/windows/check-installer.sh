#!/usr/bin/env bash
# Installs the Windows installer silently under Wine, checks what it put
# where (the licences too, and that the zip beside it carries the same),
# then uninstalls it silently and checks that it took away what it
# installed and left the user's settings.
#
#   tests/windows/check-installer.sh dist/SkarnelNet-<version>-setup.exe
#
# Runs in the caller's WINEPREFIX (tests/windows/run.sh makes a private one).
set -euo pipefail
setup="$(realpath "$1")"
: "${WINEPREFIX:?a private Wine prefix}"
wine="${SKARNEL_WINE:-/usr/lib/wine/wine64}"
export WINEDEBUG=-all

fail() {
    echo "check-installer: $*" >&2
    exit 1
}
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_env() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
registry_has() { "$wine" reg query "$1" /v "$2" >/dev/null 2>&1; }

local_app_data="$(windows_env LOCALAPPDATA)"
app_data="$(windows_env APPDATA)"
folder="$(unix_path "$local_app_data\\Programs\\SkarnelNet")"
shortcut="$(unix_path "$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\SkarnelNet.lnk")"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\SkarnelNet'
settings_key='HKCU\Software\SkarnelNet'
link_command_key='HKCU\Software\Classes\skarnelnet\shell\open\command'

"$wine" "$setup" /S || fail "the silent install failed"
for file in skarnelnet.exe uninstall.exe Qt6Core.dll libstdc++-6.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll tls/qschannelbackend.dll; do
    [ -f "$folder/$file" ] || fail "$file was not installed into $folder"
done
# The licences of what it ships, with the overview the installer showed.
licenses="$folder/licenses"
for text in "README.txt:qt6-base" "SkarnelNet.txt:SkarnelNet developers" \
    "Qt.txt:LGPL-3" "LGPL-3.txt:GNU LESSER GENERAL PUBLIC LICENSE" \
    "GPL-3.txt:GNU GENERAL PUBLIC LICENSE" "curl.txt:License: curl" \
    "GCC-runtime.txt:GCC RUNTIME LIBRARY EXCEPTION" "mingw-w64.txt:winpthreads" \
    "README.txt:miniupnpc" "miniupnpc.txt:Upstream-Name: miniupnpc" "miniupnpc.txt:License: BSD-3-clause"; do
    file="${text%%:*}"
    [ -f "$licenses/$file" ] || fail "licenses/$file was not installed"
    grep -qF "${text#*:}" "$licenses/$file" || fail "licenses/$file lacks \"${text#*:}\""
done
# libnatpmp ships only where the build found it; then its licence is there too.
if grep -qF libnatpmp "$licenses/README.txt"; then
    grep -qF "Upstream-Name: libnatpmp" "$licenses/libnatpmp.txt" 2>/dev/null ||
        fail "README.txt names libnatpmp, but licenses/libnatpmp.txt lacks its licence"
fi
# The zip of the same build carries the same texts.
zip="${setup%-setup.exe}-win64.zip"
zipped="$(cmake -E tar tf "$zip")" || fail "cannot read $zip"
for file in "$licenses"/*; do
    grep -qF "/licenses/$(basename "$file")" <<<"$zipped" || fail "$zip lacks licenses/$(basename "$file")"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
registry_has "$uninstall_key" UninstallString || fail "no uninstall entry for the user"
registry_has 'HKCU\Software\Classes\skarnelnet' 'URL Protocol' || fail "the link scheme is not registered"
"$wine" reg query "$link_command_key" /ve 2>/dev/null | grep -q 'skarnelnet.exe" "%1"' ||
    fail "the link scheme does not open the program"

# The program's settings, as a run leaves them.
"$wine" reg add "$settings_key" /v GamePath /d 'C:\Games\game.exe' /f >/dev/null
# The uninstaller copies itself away and returns at once: wait for its work.
"$wine" "$folder/uninstall.exe" /S || fail "the silent uninstall failed"
for _ in $(seq 300); do
    [ -e "$folder" ] || break
    sleep 0.2
done
[ ! -e "$folder" ] || fail "the uninstaller left $(find "$folder" | head -5)"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu entry"
! registry_has "$uninstall_key" UninstallString || fail "the uninstaller left its entry"
registry_has "$settings_key" GamePath || fail "the uninstaller removed the settings"
! registry_has 'HKCU\Software\Classes\skarnelnet' 'URL Protocol' || fail "the uninstaller left the link scheme"
"$wine" reg delete "$settings_key" /f >/dev/null 2>&1 || true
echo "check-installer: installed and uninstalled silently"
