#!/bin/sh
# Runs a cross-built Windows program under Wine: ctest's emulator for the
# Windows build. The Qt and mingw runtime DLLs come from where they were
# built against, the Qt variables of the test reach the program (Wine passes
# a Unix QT_* variable only as WINEQT_*), and QtTest writes to the pipe.
#
# WINEPREFIX: scripts/test.sh --windows makes a private one per run; without
# it, one beside the build is used, never the user's own ~/.wine.
set -eu
: "${SKARNEL_QT_BIN:?the Qt DLL folder}"
export WINEPREFIX="${WINEPREFIX:-${SKARNEL_BINARY_DIR:-$PWD}/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
thread_dll=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="Z:$SKARNEL_QT_BIN;Z:$gcc_dlls;Z:$thread_dll"
for variable in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$variable=\"\$$variable\""
done
# Each test starts without settings, as its private HOME gives it on Linux.
"${SKARNEL_WINE:-/usr/lib/wine/wine64}" reg delete 'HKCU\Software\SkarnelNet' /f >/dev/null 2>&1 || true
export WINEQT_FORCE_STDERR_LOGGING=1
export WINEQT_QPA_FONTDIR='Z:\usr\share\wine\fonts'
exec "${SKARNEL_WINE:-/usr/lib/wine/wine64}" "$@"
