#pragma once

#include <chrono>
#include <variant>

#include <QHostAddress>

#include "router/PortMapping.h"

// NAT-PMP through libnatpmp: one UDP exchange per request with the gateway.
namespace NatPmpExchange {

using Result = std::variant<PortMapping, MethodFailure>;

// Asks gateway, or the default gateway if it is null, within wait, for the
// external port externalPort (0: the same as the port here).
Result map(const MappingRequest &request, const QHostAddress &gateway,
    std::chrono::milliseconds wait, quint16 externalPort = 0);
RemovalOutcome remove(const PortMapping &mapping, std::chrono::milliseconds wait);

} // namespace NatPmpExchange
