#pragma once

#include "server/net/IpAddress.h"

// An address anyone on the internet might reach: not loopback, private
// (RFC 1918, IPv6 ULA), link-local, unspecified, multicast, broadcast,
// shared (CGNAT, 100.64/10) or reserved for future use. An IPv6 address that
// carries an IPv4 one (NAT64, 6to4, IPv4-compatible) is judged by that.
// The documentation ranges count as public, so that tests may use them.
bool isPublicUnicast(const IpAddress &address);
