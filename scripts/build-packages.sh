#!/usr/bin/env bash
# Builds the Debian packages skarnelnet and skarnel-lobby into
# build-packages/ (a Release build with Debian's hardening flags), then
# checks them with lintian. Usage: scripts/build-packages.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-packages}"

# dpkg-dev: dpkg-shlibdeps and dpkg-buildflags; help2man: the lobby's man page.
scripts/install-deps.sh dpkg-dev help2man lintian desktop-file-utils

# The flags Debian builds its own packages with: fortified, protected stack,
# full RELRO and bind-now, position-independent.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKARNEL_BUILD_TESTS=OFF
cmake --build "$build"
(cd "$build" && cpack -G DEB)

for deb in "$build"/*.deb; do
    echo "== $deb"
    # Errors fail the script; warnings are printed.
    lintian --fail-on error "$deb"
done
# Each package's copyright file is SkarnelNet's copyright and licence: it
# ships nothing of anyone else's (Qt and libcurl come from Debian's packages).
for deb in "$build"/*.deb; do
    package="$(dpkg-deb -f "$deb" Package)"
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/copyright" \
        | cmp -s - deploy/copyright || {
        echo "$deb: its copyright file is not deploy/copyright" >&2
        exit 1
    }
done
if [ -n "$(command -v desktop-file-validate)" ]; then
    dpkg-deb --fsys-tarfile "$build"/skarnelnet_*.deb \
        | tar -xO ./usr/share/applications/skarnelnet.desktop >"$build/skarnelnet.desktop"
    desktop-file-validate "$build/skarnelnet.desktop"
fi
ls -l "$build"/*.deb
