#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test SkarnelNet
# (Debian 12), plus any package named as an argument. Run as root, or as a
# user who may use sudo.
# Quick when everything is present (one dpkg-query): apt is only called for
# what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libcurl4-openssl-dev libmicrohttpd-dev libsqlite3-dev libhiredis-dev
    libbenchmark-dev
    fonts-dejavu-core util-linux iproute2
    nginx-light openssl
)
# GUI tests run on Qt's offscreen platform, network tests make their own
# namespaces with util-linux's unshare (and set them up with iproute2's ip),
# and the lobby's tests start their own redis-server and nginx (never the
# system's services), the TLS test with a certificate authority of its own.
packages+=(redis-server)
# The lobby's public page is checked in a real browser, headless.
packages+=(chromium)
# The new-game notice's test runs its own D-Bus session bus (Qt's D-Bus module
# comes with qt6-base-dev).
packages+=(dbus-daemon)
# The catalogues: Qt Linguist's lupdate and lrelease (qt6-l10n-tools) through
# CMake's Qt6LinguistTools (qt6-tools-dev), for the Windows build too; and
# Qt's own catalogues (qtbase_*.qm), which the Linux client reads from the
# system and the Windows build copies into the program.
packages+=(qt6-l10n-tools qt6-tools-dev qt6-translations-l10n)
# Port mapping asks the router through libnatpmp and miniupnpc. Its tests
# build miniupnpd from Debian's source (dpkg-dev for apt-get source, its own
# build dependencies) and run it in namespaces between nftables rules.
packages+=(libnatpmp-dev libminiupnpc-dev)
packages+=(nftables dpkg-dev libnftnl-dev libmnl-dev libssl-dev uuid-dev)
# The client reads X11's close requests itself (libxcb); its tests run their
# own X server (and window manager) and send them with a small xcb program.
packages+=(xvfb openbox libxcb1-dev)
# What a screen reader hears: the test runs at-spi2-core's accessibility bus
# and registry on its own session bus and X server, and listens as a reader.
packages+=(at-spi2-core)
# Hosting behind the test router: the test waits for the window manager with
# xprop (x11-utils) and reads the lobby's list from the outside host with curl.
packages+=(x11-utils curl)
# Benchmarks and the fuzzer name the extra tools they need as arguments.
packages+=("$@")

# One look at dpkg's database for all of them: cheap enough to run before
# every build.
declare -A installed=()
while read -r name status; do
    [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
