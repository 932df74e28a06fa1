#pragma once

#include <QString>

// The address under which this machine can host on the local network: the
// first IPv4 address of an interface that is up and not loopback; failing
// that, the first IPv4 address of the host's own name; else empty text.
// Never throws.
QString localIpv4Address();
