#pragma once

#include <chrono>
#include <variant>

#include <QByteArray>

#include "router/PortMapping.h"

// UPnP-IGD through miniupnpc: discovery by SSDP, then SOAP requests to the
// router found.
namespace UpnpExchange {

using Result = std::variant<PortMapping, MethodFailure>;

// Finds the router by discovery within discovery, or, when descriptionUrl is
// given, goes straight to the router it names.
Result map(const MappingRequest &request, const QByteArray &descriptionUrl,
    std::chrono::milliseconds discovery);
RemovalOutcome remove(const PortMapping &mapping);

} // namespace UpnpExchange
