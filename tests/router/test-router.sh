#!/usr/bin/env bash
# The port-mapping tests' router: miniupnpd (NAT-PMP, PCP and UPnP-IGD) in a
# network namespace between a home host and an outside host, all of them
# namespaces the test made. Documentation addresses only:
#
#   home     eth0 192.0.2.10/24, default route via 192.0.2.1
#   router   lan0 192.0.2.1/24, wan0 203.0.113.1/24; forwards, masquerades
#            towards wan0 and lets in only answers and what miniupnpd maps
#   outside  eth0 203.0.113.50/24
#
#   test-router.sh build <cache folder>
#       Builds miniupnpd from Debian's source package into the folder, once,
#       and prints the binary's path. Debian's own build refuses an external
#       address in a documentation network, so the one TEST-NET-3 line of its
#       reserved list is dropped.
#   test-router.sh up <home pid> <router pid> <outside pid>
#       Joins and sets up the three namespaces, each named by a process (or
#       thread) inside it.
#   test-router.sh config <router pid> <folder> <natpmp yes|no> <upnp yes|no>
#       Writes <folder>/miniupnpd.conf, and empties miniupnpd's chains and
#       lease file, so the next miniupnpd starts with no mapping.
#   test-router.sh serve <router pid> <miniupnpd> <folder>
#       Becomes miniupnpd, in the foreground, inside the router's namespace.
#   test-router.sh silence <router pid>
#       The router drops everything the home network sends it: a router that
#       never answers. The next config lifts it.
#   test-router.sh mappings <router pid>
#       Prints the forwarding rules miniupnpd has made, one a line.
#
# The namespaces live as long as the processes that hold them; nothing here
# outlives the test that runs it.
set -euo pipefail

build() {
    local cache=$1
    local binary="$cache/miniupnpd"
    local stamp="--igd2 --leasefile --firewall=nftables; no TEST-NET-3"
    # One build at a time: the Linux, sanitizer and Wine tests share the folder.
    mkdir -p "$(dirname "$cache")"
    exec 9>"$cache.lock"
    flock 9
    if [ -x "$binary" ] && [ "$(cat "$cache/.skarnel-stamp" 2>/dev/null)" = "$stamp" ]; then
        echo "$binary"
        return
    fi
    "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../scripts/ensure-deb-src.sh" miniupnpd >&2
    rm -rf "$cache" && mkdir -p "$cache/src"
    (cd "$cache/src" && apt-get source -qq miniupnpd >&2)
    local tree
    tree="$(find "$cache/src" -mindepth 1 -maxdepth 1 -type d -name 'miniupnpd-*' | head -n1)"
    grep -q 'TEST-NET-3' "$tree/getifaddr.c"
    sed -i '/TEST-NET-3/d' "$tree/getifaddr.c"
    (cd "$tree" && ./configure --igd2 --leasefile --firewall=nftables >&2 \
        && make -s -f Makefile.linux_nft -j4 miniupnpd >&2)
    cp "$tree/miniupnpd" "$binary"
    rm -rf "$cache/src"
    echo "$stamp" >"$cache/.skarnel-stamp"
    echo "$binary"
}

in_ns() { # <pid> <command...>
    local pid=$1
    shift
    nsenter --target "$pid" --net "$@"
}

up() {
    local home=$1 router=$2 outside=$3
    ip link add eth0 netns "$home" type veth peer name lan0 netns "$router"
    ip link add eth0 netns "$outside" type veth peer name wan0 netns "$router"

    in_ns "$home" ip link set lo up
    in_ns "$home" ip address add 192.0.2.10/24 dev eth0
    in_ns "$home" ip link set eth0 up
    in_ns "$home" ip route add default via 192.0.2.1

    in_ns "$router" ip link set lo up
    in_ns "$router" ip address add 192.0.2.1/24 dev lan0
    in_ns "$router" ip address add 203.0.113.1/24 dev wan0
    in_ns "$router" ip link set lan0 up
    in_ns "$router" ip link set wan0 up
    in_ns "$router" sysctl -q -w net.ipv4.ip_forward=1
    # The chains miniupnpd fills in (its default names), around a router's
    # usual rules: answers come back, the home network goes out masqueraded,
    # nothing else comes in unless mapped.
    in_ns "$router" nft -f - <<'RULES'
table inet filter {
    chain forward {
        type filter hook forward priority 0; policy drop;
        ct state established,related accept
        iifname "lan0" oifname "wan0" accept
        jump miniupnpd
    }
    chain miniupnpd {
    }
    chain prerouting {
        type nat hook prerouting priority -100; policy accept;
        jump prerouting_miniupnpd
    }
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        jump postrouting_miniupnpd
        oifname "wan0" masquerade
    }
    chain prerouting_miniupnpd {
    }
    chain postrouting_miniupnpd {
    }
}
RULES

    in_ns "$outside" ip link set lo up
    in_ns "$outside" ip address add 203.0.113.50/24 dev eth0
    in_ns "$outside" ip link set eth0 up
}

config() {
    local router=$1 folder=$2 natpmp=$3 upnp=$4
    mkdir -p "$folder"
    : >"$folder/leases"
    in_ns "$router" nft -f - <<'RULES'
flush chain inet filter miniupnpd
flush chain inet filter prerouting_miniupnpd
flush chain inet filter postrouting_miniupnpd
table inet silence
delete table inet silence
RULES
    cat >"$folder/miniupnpd.conf" <<CONF
ext_ifname=wan0
listening_ip=lan0
http_port=0
enable_natpmp=$natpmp
enable_upnp=$upnp
secure_mode=yes
system_uptime=yes
lease_file=$folder/leases
uuid=3e7c0f4a-5b1d-4a39-9c1e-5d7e2f0a7777
allow 1024-65535 192.0.2.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
}

serve() {
    local router=$1 binary=$2 folder=$3
    exec nsenter --target "$router" --net "$binary" -d -f "$folder/miniupnpd.conf" -P "$folder/miniupnpd.pid"
}

silence() {
    in_ns "$1" nft -f - <<'RULES'
table inet silence {
    chain input {
        type filter hook input priority -10; policy accept;
        iifname "lan0" drop
    }
}
RULES
}

mappings() {
    in_ns "$1" nft list chain inet filter prerouting_miniupnpd | grep -F ' dnat ' | sed 's/^[[:space:]]*//'
}

case "${1:-}" in
build) build "$2" ;;
up) up "$2" "$3" "$4" ;;
config) config "$2" "$3" "$4" "$5" ;;
serve) serve "$2" "$3" "$4" ;;
silence) silence "$2" ;;
mappings) mappings "$2" || true ;;
*)
    sed -n '2,/^set -euo/p' "$0" | sed '$d' >&2
    exit 2
    ;;
esac
