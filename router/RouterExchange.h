#pragma once

#include <chrono>

#include "router/PortMapping.h"

// The exchanges with a router, as blocking calls that keep to their bounds:
// they run on a worker thread (RouterPortMapper), never on the GUI thread.

struct MappingBounds
{
    // All of NAT-PMP's exchanges for one request together.
    std::chrono::milliseconds natPmpWait { 2000 };
    // How long UPnP's discovery listens for routers.
    std::chrono::milliseconds upnpDiscovery { 2000 };
    // What the SOAP exchanges with a found router may take in all; miniupnpc
    // bounds each socket wait itself, this is the caller's deadline beyond.
    std::chrono::milliseconds upnpExchanges { 4000 };

    // The caller's deadline for a whole request.
    std::chrono::milliseconds total() const { return natPmpWait + upnpDiscovery + upnpExchanges; }
};

namespace RouterExchange {

// NAT-PMP first, with the default gateway; then UPnP-IGD.
MappingResult map(const MappingRequest &request, const MappingBounds &bounds);
// Asks the router that granted the mapping again, the same way, so the lease
// starts anew.
MappingResult renew(
    const PortMapping &mapping, const MappingRequest &request, const MappingBounds &bounds);
RemovalOutcome remove(const PortMapping &mapping, const MappingBounds &bounds);

} // namespace RouterExchange
