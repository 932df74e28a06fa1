#include "router/NatPmpExchange.h"

// A build without libnatpmp (Windows, where its source could not be had):
// NAT-PMP is never asked, and UPnP decides alone.
namespace NatPmpExchange {

Result map(const MappingRequest &, const QHostAddress &, std::chrono::milliseconds, quint16)
{
    return MethodFailure { MethodFailure::Reason::NotTried, 0 };
}

RemovalOutcome remove(const PortMapping &, std::chrono::milliseconds)
{
    return RemovalOutcome::NoAnswer;
}

} // namespace NatPmpExchange
