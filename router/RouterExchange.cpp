/*
 * Runs one blocking router request from start to end: map tries NAT-PMP and then UPnP, while renew
 * and remove go back to the protocol that made the mapping. Each call holds a SocketLibrary for
 * its whole run. MappingFailure::from turns each protocol's MethodFailure into the kind of failure
 * reported.
 */
#include "router/RouterExchange.h"

#include "router/NatPmpExchange.h"
#include "router/SystemSockets.h"
#include "router/UpnpExchange.h"

namespace {

// Given for the protocol a renewal does not use, so MappingFailure::from judges the failure by the
// other protocol alone.
const MethodFailure NotTried { MethodFailure::Reason::NotTried, 0 };

} // namespace

namespace RouterExchange {

MappingResult map(const MappingRequest &request, const MappingBounds &bounds)
{
    const SocketLibrary sockets;
    // A null gateway here and an empty description URL below let each library find the router
    // itself.
    const NatPmpExchange::Result natPmp = NatPmpExchange::map(request, {}, bounds.natPmpWait);
    if (const auto *mapping = std::get_if<PortMapping>(&natPmp))
        return *mapping;
    const UpnpExchange::Result upnp = UpnpExchange::map(request, {}, bounds.upnpDiscovery);
    if (const auto *mapping = std::get_if<PortMapping>(&upnp))
        return *mapping;
    return MappingFailure::from(std::get<MethodFailure>(natPmp), std::get<MethodFailure>(upnp));
}

MappingResult renew(
    const PortMapping &mapping, const MappingRequest &request, const MappingBounds &bounds)
{
    const SocketLibrary sockets;
    MappingRequest again = request;
    // The granted port, not the request's, so a renewal asks for exactly what the router holds.
    again.port = mapping.port;
    switch (mapping.protocol) {
    case MappingProtocol::NatPmp: {
        // The external port the router chose last time, if it chose another.
        const auto result
            = NatPmpExchange::map(again, mapping.router, bounds.natPmpWait, mapping.externalPort);
        if (const auto *failure = std::get_if<MethodFailure>(&result))
            return MappingFailure::from(*failure, NotTried);
        return std::get<PortMapping>(result);
    }
    case MappingProtocol::Upnp: {
        const auto result
            = UpnpExchange::map(again, mapping.upnpDescriptionUrl, bounds.upnpDiscovery);
        if (const auto *failure = std::get_if<MethodFailure>(&result))
            return MappingFailure::from(NotTried, *failure);
        return std::get<PortMapping>(result);
    }
    }
    // Reached only for a protocol value outside the enum.
    return MappingFailure::from(NotTried, NotTried);
}

RemovalOutcome remove(const PortMapping &mapping, const MappingBounds &bounds)
{
    const SocketLibrary sockets;
    switch (mapping.protocol) {
    case MappingProtocol::NatPmp:
        return NatPmpExchange::remove(mapping, bounds.natPmpWait);
    case MappingProtocol::Upnp:
        // UPnP removal takes no wait from the bounds.
        return UpnpExchange::remove(mapping);
    }
    return RemovalOutcome::NoAnswer;
}

} // namespace RouterExchange
