#!/usr/bin/env bash
# Adds a deb-src entry for bookworm when apt cannot fetch <package>'s source,
# since Debian's sources need one and the machine may have none.
#
#   scripts/ensure-deb-src.sh <package>
set -euo pipefail
apt-get source --simulate "$1" >/dev/null 2>&1 && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo tee /etc/apt/sources.list.d/skarnelnet-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
$sudo apt-get update -qq
