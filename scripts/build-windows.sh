#!/usr/bin/env bash
# Cross-builds the Windows client (x86_64, Windows 10 and 11) and leaves
#
#   dist/SkarnelNet-<version>-win64.zip    the client's folder, run as it is
#   dist/SkarnelNet-<version>-setup.exe    per-user installer (NSIS)
#
#   scripts/build-windows.sh
#
# Installs what is missing (Debian's mingw-w64, Wine, NSIS), then builds Qt
# 6.4.2 (qtbase) and a static libcurl with Schannel for Windows from Debian's
# own source packages into a cache folder, once: SKARNEL_WINDOWS_DEPS, else
# ~/.cache/skarnelnet. A cached build that matches is reused. Where a
# prebuilt copy of them lies in ../shared/cache (SKARNEL_PREBUILT_CACHE) and
# matches what this script would build, it is unpacked instead, which saves
# Qt's 45-minute build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

deps="${SKARNEL_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/skarnelnet}"
prebuilt="${SKARNEL_PREBUILT_CACHE:-$root/../shared/cache}"
build="$root/build-win64"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
patch_file="$root/deploy/windows/qwindows-no-direct2d.patch"
jobs="$(nproc)"

scripts/install-deps.sh g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 nsis dpkg-dev xz-utils

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# What Qt is configured with: shared, release, no OpenGL, SQL, D-Bus, ICU,
# print support or OpenSSL (TLS through Schannel), bundled third-party
# libraries, and no tablet events (Debian's source drops wintab).
qt_options=(
    -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF
    -DFEATURE_icu=OFF -DFEATURE_printsupport=OFF
    -DINPUT_openssl=no -DFEATURE_openssl=OFF -DFEATURE_schannel=ON
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF
)
# libcurl: static, HTTP and HTTPS only, Schannel.
curl_options=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF
    -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DENABLE_UNICODE=ON
    -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_ZLIB=OFF
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DCURL_USE_GSSAPI=OFF
)

# The host tools must be the very Qt the target Qt is built from.
qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
qt_stamp="qt6-base $qt_version; ${qt_options[*]}; $(sha256sum <"$patch_file" | cut -c1-16)"
curl_stamp="curl; ${curl_options[*]}"

stamp_matches() { [ -f "$1/.skarnel-stamp" ] && [ "$(cat "$1/.skarnel-stamp")" = "$2" ]; }

# Debian's sources need a deb-src entry; the machine may have none.
ensure_deb_src() { "$root/scripts/ensure-deb-src.sh" qt6-base; }

# Unpacks a prebuilt copy when the shared cache holds one built the same way:
# the same Qt version, the same fix, every option of ours in its notes.
use_prebuilt() { # <name> <tarball> <options...>
    local name=$1 tarball=$2
    shift 2
    [ -f "$prebuilt/$tarball" ] && [ -f "$prebuilt/README.md" ] || return 1
    local option
    for option in "$@"; do
        case "$option" in
        -DCMAKE_BUILD_TYPE=* | -DBUILD_CURL_EXE=* | -DBUILD_TESTING=* | -DCURL_ZLIB=* | -DUSE_*=* | -DCURL_USE_LIBSSH*=* | -DCURL_BROTLI=* | -DCURL_ZSTD=* | -DCURL_USE_GSSAPI=*) continue ;;
        -DFEATURE_system_*) continue ;; # listed there as one phrase
        esac
        grep -qF -- "$option" "$prebuilt/README.md" || return 1
    done
    echo "Unpacking the prebuilt $name from $prebuilt"
    rm -rf "${deps:?}/$name"
    tar -xJf "$prebuilt/$tarball" -C "$deps"
    [ -d "$deps/$name" ]
}

build_qt_from_source() {
    ensure_deb_src
    local src="$deps/src/qt6-base"
    rm -rf "$src" && mkdir -p "$src"
    (cd "$src" && apt-get source "qt6-base=${qt_version}")
    local tree
    tree="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
    patch -d "$tree" -p1 <"$patch_file"
    cmake -G Ninja -S "$tree" -B "$src/build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$deps/qt6-win64" "${qt_options[@]}"
    cmake --build "$src/build" --parallel "$jobs"
    rm -rf "$deps/qt6-win64"
    cmake --install "$src/build"
    rm -rf "$src"
}

build_curl_from_source() {
    ensure_deb_src
    local src="$deps/src/curl"
    rm -rf "$src" && mkdir -p "$src"
    (cd "$src" && apt-get source curl)
    local tree
    tree="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'curl-*' | head -n1)"
    cmake -G Ninja -S "$tree" -B "$src/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$deps/curl-win64" "${curl_options[@]}"
    cmake --build "$src/build" --parallel "$jobs"
    rm -rf "$deps/curl-win64"
    cmake --install "$src/build"
    rm -rf "$src"
}

mkdir -p "$deps"
if ! stamp_matches "$deps/qt6-win64" "$qt_stamp"; then
    if [[ "$qt_version" == 6.4.2+* ]] && cmp -s "$patch_file" "$prebuilt/qwindows-no-direct2d.patch" \
        && use_prebuilt qt6-win64 qt6-win64-6.4.2-mingw-shared.tar.xz "${qt_options[@]}"; then
        :
    else
        echo "Building Qt $qt_version for Windows from Debian's source (about 45 minutes)"
        build_qt_from_source
    fi
    echo "$qt_stamp" >"$deps/qt6-win64/.skarnel-stamp"
fi
if ! stamp_matches "$deps/curl-win64" "$curl_stamp"; then
    if ! use_prebuilt curl-win64 curl-7.88.1-win64-schannel-static.tar.xz "${curl_options[@]}"; then
        echo "Building libcurl for Windows from Debian's source"
        build_curl_from_source
    fi
    echo "$curl_stamp" >"$deps/curl-win64/.skarnel-stamp"
fi

# Port mapping (router/): a static miniupnpc for Windows from Debian's source
# of the very version Linux builds with, into the same cache folder with its
# own stamp. libnatpmp's Debian source is not to be had from the archive
# this machine reaches, so the Windows build asks routers by UPnP alone.
miniupnpc_version="$(dpkg-query -W -f='${source:Version}' libminiupnpc-dev)"
miniupnpc_options=(
    -DCMAKE_BUILD_TYPE=Release -DUPNPC_BUILD_STATIC=ON -DUPNPC_BUILD_SHARED=OFF
    -DUPNPC_BUILD_TESTS=OFF -DUPNPC_BUILD_SAMPLE=OFF
)
miniupnpc_stamp="miniupnpc $miniupnpc_version; ${miniupnpc_options[*]}"
portmapping_prefix="$deps/miniupnpc-win64"
if ! stamp_matches "$portmapping_prefix" "$miniupnpc_stamp"; then
    echo "Building miniupnpc for Windows from Debian's source"
    ensure_deb_src
    src="$deps/src/miniupnpc"
    rm -rf "$src" && mkdir -p "$src"
    (cd "$src" && apt-get source -qq "miniupnpc=$miniupnpc_version")
    tree="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'miniupnpc-*' | head -n1)"
    cmake -G Ninja -S "$tree" -B "$src/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$portmapping_prefix" "${miniupnpc_options[@]}"
    cmake --build "$src/build" --parallel "$jobs"
    rm -rf "$portmapping_prefix"
    cmake --install "$src/build"
    rm -rf "$src"
    echo "$miniupnpc_stamp" >"$portmapping_prefix/.skarnel-stamp"
fi

# The client, the test game and the tests that run under Wine.
[ -f "$build/build.ninja" ] || CMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)" cmake -G Ninja -S . -B "$build" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$deps/qt6-win64/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
    -DCURL_DIR="$deps/curl-win64/lib/cmake/CURL" \
    -DSKARNEL_PORTMAPPING_PREFIX="$portmapping_prefix"
# A build folder configured before router/ came learns where its libraries are.
grep -qxF "SKARNEL_PORTMAPPING_PREFIX:PATH=$portmapping_prefix" "$build/CMakeCache.txt" \
    || cmake -S . -B "$build" -DSKARNEL_PORTMAPPING_PREFIX="$portmapping_prefix" >/dev/null
cmake --build "$build"

# The shipped folder: what the install step puts beside skarnelnet.exe.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
# The installer's version resource takes four numbers; the version may have two to four.
file_version="$(echo "$version.0.0.0" | cut -d. -f1-4)"
name="SkarnelNet-$version-win64"
stage="$build/stage"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage/$name" >/dev/null
# Debian's mingw runtime and the Qt build carry debug sections: a third of the size.
find "$stage/$name" -type f \( -name '*.dll' -o -name '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
mkdir -p dist
# Only this version's files stay, so that dist/SkarnelNet-*-setup.exe is this build's.
rm -f dist/SkarnelNet-*-win64.zip dist/SkarnelNet-*-setup.exe
(cd "$stage" && cmake -E tar cf "$root/dist/$name.zip" --format=zip "$name")

# The installer takes exactly the staged files, and its uninstaller removes
# exactly them.
files="$stage/files.nsh"
{
    echo '!macro InstallFiles'
    (cd "$stage/$name" && find . -type d | sort) | while read -r dir; do
        sub="${dir#.}"
        echo "    SetOutPath \"\$INSTDIR${sub//\//\\}\""
        find "$stage/$name/$dir" -maxdepth 1 -type f | sort | while read -r file; do
            echo "    File \"$file\""
        done
    done
    echo '    SetOutPath "$INSTDIR"'
    echo '!macroend'
    echo '!macro UninstallFiles'
    (cd "$stage/$name" && find . -type f | sort) | while read -r file; do
        rel="${file#./}"
        echo "    Delete \"\$INSTDIR\\${rel//\//\\}\""
    done
    (cd "$stage/$name" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
        rel="${dir#./}"
        echo "    RMDir \"\$INSTDIR\\${rel//\//\\}\""
    done
    echo '!macroend'
} >"$files"

# Licences: the install step put them into licenses\ (cmake/Windows.cmake),
# so the zip and the installer carry them; the installer also shows the
# overview and names the copyright in its version resource.
licenses_overview="$stage/$name/licenses/README.txt"
[ -f "$licenses_overview" ] || { echo "build-windows.sh: no $licenses_overview" >&2; exit 1; }
copyright="$(sed -n 's/^Copyright: //p' deploy/copyright | head -n1)"
licence_defines=(-DLICENSE="$licenses_overview" -DCOPYRIGHT="$copyright")

makensis -V2 -DVERSION="$version" -DFILE_VERSION="$file_version" -DICON="$root/deploy/windows/skarnelnet.ico" -DFILES="$files" \
    "${licence_defines[@]}" -DOUTFILE="$root/dist/SkarnelNet-$version-setup.exe" deploy/windows/skarnelnet.nsi
echo "dist/$name.zip"
echo "dist/SkarnelNet-$version-setup.exe"
